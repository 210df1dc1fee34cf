/*
 * Tests RestrictedNetworkAccess, the network access object that views fetch through, built on the
 * settings that ServerSettings::fromUrl parses from a server address. A data-driven test calls
 * allows() on a range of addresses against one configured server. A live test starts two local TCP
 * listeners and sends get() to each one. The refused request must finish with ProtocolUnknownError
 * and never reach its listener, while the allowed one must connect.
 */
#include "console/net/qmlnetworkaccess.h"

#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

using namespace korvane;

// Views may fetch from the program, data: addresses and the organisation's server, nothing else.
class TestQmlNetworkAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // These rows show that scheme, host and port are matched together. An explicit :443 equals the
    // https default, but :8443, plain http, and a host that only starts with the server's name are
    // all refused.
    void allows_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("resource") << "https://acme.example" << "qrc:/KorvaneTeam/Ui/NoticeLine.qml" << true;
        QTest::newRow("data") << "https://acme.example" << "data:image/png;base64,AAAA" << true;
        QTest::newRow("server") << "https://acme.example" << "https://acme.example/api/screenshots/1/image" << true;
        QTest::newRow("server, explicit port") << "https://acme.example" << "https://acme.example:443/x" << true;
        QTest::newRow("server host, other port") << "https://acme.example" << "https://acme.example:8443/x" << false;
        QTest::newRow("server host over http") << "https://acme.example" << "http://acme.example/x" << false;
        QTest::newRow("other host") << "https://acme.example" << "https://tracker.example/pixel.png" << false;
        QTest::newRow("look-alike host") << "https://acme.example" << "https://acme.example.evil.example/x" << false;
        QTest::newRow("local file") << "https://acme.example" << "file:///etc/passwd" << false;
        // Plain http is allowed here because the configured server is itself an http loopback
        // address, so the origins match.
        QTest::newRow("loopback server") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/api/x" << true;
    }

    void allows()
    {
        QFETCH(QString, server);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // The settings pointer is dereferenced without checking ok(), so every server address in
        // the table must parse.
        RestrictedNetworkAccess access(*ServerSettings::fromUrl(QUrl(server)).settings);
        QCOMPARE(access.allows(QUrl(url)), allowed);
    }

    void aRefusedRequestNeverConnects()
    {
        // Both listeners are on loopback and differ only by port, so refusing `other` proves that
        // the port takes part in the check.
        QTcpServer server, other;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(other.listen(QHostAddress::LocalHost));
        RestrictedNetworkAccess access(
            *ServerSettings::fromUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()))).settings);

        QNetworkReply *refused =
            access.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(other.serverPort()))));
        QTRY_VERIFY(refused->isFinished());
        QCOMPARE(refused->error(), QNetworkReply::ProtocolUnknownError);
        // Waits 200 ms for a connection that must never come, even after the refused reply has
        // finished.
        QVERIFY(!other.waitForNewConnection(200));

        // The allowed request reaching `server` shows the setup can connect, so the silence on
        // `other` is a real refusal.
        QNetworkReply *allowed =
            access.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort()))));
        QVERIFY(server.waitForNewConnection(5000));
        // Aborts the live connection before both replies are deleted by hand at the end of the
        // test.
        allowed->abort();
        delete refused;
        delete allowed;
    }
};

QTEST_GUILESS_MAIN(TestQmlNetworkAccess)
#include "tst_qmlnetworkaccess.moc"
