// The korvaneteam-demo-server program as a launcher sees it: the listening line, its options, its stop.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// Each test starts the binary at the build-time path KORVANE_DEMO_SERVER as a child process and
// judges it only by its output, exit code and HTTP replies.
class DemoExecutableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsItsAddressAndAccounts()
    {
        QProcess server;
        // Port 0 asks for any free port, so the banner must report the port actually bound.
        server.start(QStringLiteral(KORVANE_DEMO_SERVER),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--admin-password"),
                      QStringLiteral("Shown-At-Start-1")});
        QVERIFY(server.waitForStarted());
        QByteArray out;
        // Output can arrive in pieces, so each poll appends to what was read before. Polling stops
        // once "Employee" has appeared, or fails after 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((out += server.readAllStandardOutput()).contains("Employee"), 10000);

        // If there is no newline, indexOf returns -1 and left(-1) yields the whole buffer, so the
        // regex still sees the text.
        const QString firstLine = QString::fromUtf8(out.left(out.indexOf('\n')));
        const auto match =
            QRegularExpression(
                QStringLiteral("^KorvaneTeam demo server listening on (http://127\\.0\\.0\\.1:(\\d+))$"))
                .match(firstLine);
        QVERIFY2(match.hasMatch(), qPrintable(firstLine));
        // A nonzero port shows the banner reports the real bound port, not the requested 0.
        QVERIFY(match.captured(2).toInt() > 0);
        // The seeded demo credentials are meant to be shown.
        QVERIFY(out.contains("admin@korvaneteam.example"));
        QVERIFY(out.contains("Shown-At-Start-1"));
        QVERIFY(out.contains("authenticator secret"));

        QNetworkAccessManager network;
        // This GET checks that the announced URL really serves HTTP and answers 200. The reply is
        // owned here and deleted by hand.
        QNetworkReply *reply = network.get(
            QNetworkRequest(QUrl(match.captured(1) + QStringLiteral("/api/auth/sso/connections"))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete reply;

        // The stop request must give a normal exit with code 0.
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
    }

    void quietPrintsOnlyTheAddress()
    {
        QProcess server;
        server.start(QStringLiteral(KORVANE_DEMO_SERVER), {QStringLiteral("--quiet")});
        QVERIFY(server.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += server.readAllStandardOutput()).contains('\n'), 10000);
        // The extra 200 ms lets any later lines arrive, so exactly one newline shows that nothing
        // was printed after the address.
        QTest::qWait(200);
        out += server.readAllStandardOutput();
        QCOMPARE(out.count('\n'), 1);
        QVERIFY(out.startsWith("KorvaneTeam demo server listening on http://127.0.0.1:"));
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    // Each row holds the arguments and a fragment expected in stderr. 99999 is beyond the 16-bit
    // port range.
    void badOptionsAreExplained_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("port") << QStringList{"--port", "99999"} << "--port";
        QTest::newRow("key") << QStringList{"--jwt-key", "zz"} << "--jwt-key";
        QTest::newRow("unknown") << QStringList{"--frobnicate"} << "frobnicate";
    }
    void badOptionsAreExplained()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess server;
        server.start(QStringLiteral(KORVANE_DEMO_SERVER), arguments);
        // A bad option must end the process without listening: exit code 2, an explanation on
        // stderr, and nothing on stdout.
        QVERIFY(server.waitForFinished(5000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 2);
        QVERIFY(server.readAllStandardError().contains(message.toUtf8()));
        QVERIFY(server.readAllStandardOutput().isEmpty());
    }

    void aTakenPortIsReported()
    {
        QProcess first;
        first.start(QStringLiteral(KORVANE_DEMO_SERVER), {QStringLiteral("--quiet")});
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += first.readAllStandardOutput()).contains('\n'), 10000);
        // The port is the text after the last colon. For example, "...127.0.0.1:43121\n" gives
        // "43121".
        const QByteArray port = out.trimmed().mid(out.lastIndexOf(':') + 1);
        QProcess second;
        second.start(QStringLiteral(KORVANE_DEMO_SERVER),
                     {QStringLiteral("--port"), QString::fromLatin1(port)});
        QVERIFY(second.waitForFinished(10000));
        // Code 1 marks a failure to bind, which is distinct from the code 2 used for bad options.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("Cannot listen on 127.0.0.1:" + port));
        first.terminate();
        QVERIFY(first.waitForFinished(5000));
    }
};

// A core event loop without GUI drives the network replies and the QTRY polling.
QTEST_GUILESS_MAIN(DemoExecutableTest)
#include "tst_demo_executable.moc"
