/*
 * Launches the program binary twice for one user and checks the hand-over: the second launch must
 * end normally with code 0, and the first must keep running and log that a later launch asked for
 * its window. environment() gives both processes the same temporary HOME, TMPDIR and XDG folders,
 * so they compete for one lock file in one tmp folder. The second launch starts only after that
 * lock file appears.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real program twice for one user: the second process hands over to the first and ends
// with code 0; the first keeps running and brings its window forward.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // offscreen lets the window be created without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        // Turns on the debug message that the final check waits for on the first process's stderr.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("korvane.shell.debug=true"));
        return env;
    }

private Q_SLOTS:
    // TMPDIR points here, and QTemporaryDir does not create this subfolder, so it must exist
    // before the first launch.
    void initTestCase() { QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("tmp"))); }

    void secondLaunchHandsOver()
    {
        QProcess first;
        first.setProcessEnvironment(environment());
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start(QStringLiteral(KORVANETEAM_BINARY), {QStringLiteral("--minimized")});
        QVERIFY(first.waitForStarted());
        // The first instance is ready once it holds its lock file.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(m_home.filePath(QStringLiteral("tmp")))
                                      .entryList({QStringLiteral("*.lock")}, QDir::Files)
                                      .isEmpty(),
                                 10000);
        QTest::qWait(300);

        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(QStringLiteral(KORVANETEAM_BINARY), {QStringLiteral("--whatever")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QByteArray log;
        // Each read returns only new output, so it is added to log in case the message arrives
        // split across reads.
        QTRY_VERIFY_WITH_TIMEOUT((log += first.readAllStandardError()).contains("a later launch asked for the main window"),
                                 5000);
        QCOMPARE(first.state(), QProcess::Running);
        // The process is killed and then awaited, so it does not outlive its QProcess object.
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
