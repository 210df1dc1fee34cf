// The real programs: `korvaneteam --demo` leaves no demo server behind however it ends (SIGTERM and
// SIGINT quit it cleanly; after SIGKILL the kernel and the closed pipe stop the server), and the demo
// server started with --exit-with-parent ends when its standard input does.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The processes whose parent is `parent` and whose name starts with `name` (from /proc).
QList<qint64> childrenOf(qint64 parent, const QByteArray &name)
{
    // Scans every numeric entry under /proc and reads its stat line. A pid is kept when the parent
    // field equals `parent` and the command name starts with `name`.
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        // Entries such as "self" do not parse as numbers and are skipped.
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // The process can exit between the listing and the open, so a stat file that cannot be
        // read is skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...; comm may hold spaces, so read after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const QByteArray comm = text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1);
        // Reading starts two characters after the last ')', so fields[0] is the state and
        // fields[1] the parent pid. For example, "123 (my prog) S 45 ..." gives fields "S", "45"
        // and a comm of "my prog".
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent && comm.startsWith(name))
            found.append(pid);
    }
    return found;
}

// A process whose stat file has gone has been reaped. A zombie still has a stat file, but it no
// longer runs, so it also counts as ended.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z"; // a zombie has ended
}

// The port counts as free only if nothing accepts a connection within one second and a new
// listener can still bind it. That listener is destroyed on return, which releases the port again.
bool portFree(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool connected = socket.waitForConnected(1000);
    // abort() drops the connection at once rather than waiting for a graceful close, so the listen
    // check that follows is not delayed.
    socket.abort();
    QTcpServer server;
    return !connected && server.listen(QHostAddress::LocalHost, port);
}

quint16 portIn(const QByteArray &output)
{
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
    // Returns 0 while no address line has been printed yet, and callers treat 0 as "not yet".
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

} // namespace

class TestProcessLife : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // The child's home, configuration, data and temporary folders all point inside the test's own
    // temporary folder, and the offscreen platform lets the console run without a display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // This folder must exist before any child starts; initTestCase creates it.
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        return env;
    }

    // Zero in either field means that value was not found.
    struct Running {
        qint64 demoPid = 0;
        quint16 port = 0;
    };

    // Starts `korvaneteam --demo` and waits for its demo server's address.
    Running startConsole(QProcess &console)
    {
        console.setProcessEnvironment(environment());
        console.start(QStringLiteral(KORVANETEAM_BINARY), {QStringLiteral("--demo")});
        Running running;
        if (!console.waitForStarted(10000))
            return running;
        QByteArray output;
        QDeadlineTimer deadline(60000);
        // Output keeps accumulating until an address appears, sixty seconds pass or the console
        // exits, because the address line may arrive in several reads.
        while (!running.port && !deadline.hasExpired() && console.state() == QProcess::Running) {
            // Each wait lasts at most 500 ms, so the deadline and the process state are checked
            // again regularly.
            console.waitForReadyRead(500);
            output += console.readAllStandardOutput();
            running.port = portIn(output);
        }
        // The kernel keeps at most 15 characters of a command name, so the demo server's name is
        // matched on that truncated prefix. Anything other than exactly one matching child leaves
        // demoPid at 0.
        const QList<qint64> children = childrenOf(console.processId(), "korvaneteam-dem");
        running.demoPid = children.size() == 1 ? children.first() : 0;
        return running;
    }

private Q_SLOTS:
    // Runs once before every test, so the TMPDIR handed to the children exists.
    void initTestCase() { QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("tmp"))); }

    void stoppingTheConsoleStopsItsDemoServer_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("cleanQuit");
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGINT") << int(SIGINT) << true;
        // SIGKILL cannot be caught, so the console cannot quit cleanly, and its server has to end
        // on its own.
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
    }

    void stoppingTheConsoleStopsItsDemoServer()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, cleanQuit);
        QProcess console;
        const Running running = startConsole(console);
        QVERIFY2(running.port, "the console printed no demo server address");
        QVERIFY2(running.demoPid, "the demo server is not the console's one child");
        QVERIFY(alive(running.demoPid));
        QVERIFY(!portFree(running.port));
        QTest::qWait(500); // the window is up and the event loop runs

        // The signal is sent directly with kill(), so SIGINT and SIGKILL can be chosen as well as
        // SIGTERM.
        QCOMPARE(::kill(pid_t(console.processId()), signalNumber), 0);
        QVERIFY(console.waitForFinished(15000));
        if (cleanQuit) {
            QCOMPARE(console.exitStatus(), QProcess::NormalExit);
            QCOMPARE(console.exitCode(), 0);
            // A clean quit waits for its demo server to end.
            QVERIFY(!alive(running.demoPid));
        } else {
            QCOMPARE(console.exitStatus(), QProcess::CrashExit);
        }
        // After SIGKILL the server ends only later, which is why this waits up to ten seconds.
        // After a clean quit it has already ended, and this check passes at once.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(running.demoPid), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(portFree(running.port), 10000);
    }

    void theDemoServerEndsWhenItsInputEnds()
    {
        QProcess server;
        server.start(QStringLiteral(DEMO_SERVER_BINARY),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet"),
                      QStringLiteral("--exit-with-parent")});
        QVERIFY(server.waitForStarted(10000));
        QByteArray output;
        // Each retry appends new output and searches the whole buffer, so an address split across
        // reads is still found.
        QTRY_VERIFY_WITH_TIMEOUT(portIn(output += server.readAllStandardOutput()) != 0, 20000);
        const quint16 port = portIn(output);
        // The 300 ms pause shows that the server stays up on its own until its input is closed.
        QTest::qWait(300);
        QCOMPARE(server.state(), QProcess::Running);

        server.closeWriteChannel(); // as when the launcher is gone
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        // A normal exit must also release the listening port.
        QVERIFY(portFree(port));
    }

    void withoutTheOptionTheServerIgnoresItsInput()
    {
        QProcess server;
        server.start(QStringLiteral(DEMO_SERVER_BINARY), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")});
        QVERIFY(server.waitForStarted(10000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(portIn(output += server.readAllStandardOutput()) != 0, 20000);
        server.closeWriteChannel();
        // The server is expected to be still running one second after its input closed; it is then
        // terminated so the test leaves nothing behind.
        QVERIFY(!server.waitForFinished(1000));
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }
};

// These tests only start processes and sockets, so a core application is enough.
QTEST_GUILESS_MAIN(TestProcessLife)
#include "tst_processlife.moc"
