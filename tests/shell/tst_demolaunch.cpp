/*
 * Checks the launcher for the demo server. Only a `--demo` argument after the program path asks
 * for it. start() returns a loopback URL whose server answers HTTP 200 while the launcher object
 * lives, and the same URL stops answering once the object is destroyed. A binary that does not
 * exist gives an empty URL and an error that says so.
 */
#include "shell/demoserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using korvane::shell::DemoServer;

// `--demo`: the demo server starts beside the console on a free loopback port and stops with it.
class TestDemoLaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestedOnlyAsAnArgument()
    {
        // Entry zero is the program path, so `--demo` counts only from the second entry on. The
        // next two lines show that it counts neither in position zero nor with an attached value.
        QVERIFY(DemoServer::requested({"korvaneteam", "--minimized", "--demo"}));
        QVERIFY(!DemoServer::requested({"--demo"}));
        QVERIFY(!DemoServer::requested({"korvaneteam", "--demo=1"}));
    }

    void startsAnswersAndStops()
    {
        // Declared outside the inner scope so that the same address can be probed after the
        // DemoServer destructor has run.
        QUrl url;
        {
            DemoServer demo(QStringLiteral(DEMO_SERVER_BINARY));
            url = demo.start();
            // On failure the launcher's own error text is printed, so a start that did not work
            // shows its reason.
            QVERIFY2(url.isValid() && !url.isEmpty(), qPrintable(demo.error()));
            QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
            QVERIFY(demo.banner().contains(QStringLiteral("super@korvaneteam.example")));

            QNetworkAccessManager network;
            QNetworkReply *reply = network.get(QNetworkRequest(url.resolved(QUrl(QStringLiteral("/api/auth/sso/connections")))));
            // The request is asynchronous, so QTRY_VERIFY keeps the event loop spinning until the
            // reply has finished.
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            reply->deleteLater();
        }
        // Gone with the launcher.
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(url.resolved(QUrl(QStringLiteral("/api/auth/sso/connections")))));
        QTRY_VERIFY(reply->isFinished());
        // Any network error passes here; the check is only that nothing answers any more.
        QVERIFY(reply->error() != QNetworkReply::NoError);
        reply->deleteLater();
    }

    void aMissingServerIsAClearError()
    {
        DemoServer demo(QStringLiteral("/nonexistent/korvaneteam-demo-server"));
        QVERIFY(demo.start(2000).isEmpty());
        QVERIFY(demo.error().startsWith(QStringLiteral("could not start the demo server")));
    }
};

// No window is needed, so the guiless main with a core application is enough.
QTEST_GUILESS_MAIN(TestDemoLaunch)
#include "tst_demolaunch.moc"
