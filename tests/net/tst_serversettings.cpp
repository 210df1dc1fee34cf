/*
 * Tests how ServerSettings::fromSources picks the server address from a build default, the
 * environment, a --server option and an explicit override. It also checks how each candidate is
 * validated and how addresses are built on the result. Successful rows compare the base URL and
 * failed rows look for a piece of the refusal text. Plain http passes only for loopback hosts, and
 * anything beyond scheme, host and port is refused.
 */
#include "console/net/serversettings.h"

#include <QTest>

using namespace korvane;

class ServerSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picksAndChecksTheServer_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // base URL, or "!" and a piece of the refusal
        const QString build = QStringLiteral("https://build.example");
        // With no environment value and no arguments, the build default passed to fromSources is
        // used.
        QTest::newRow("build default") << QString() << QStringList{} << "https://build.example";
        QTest::newRow("environment") << "https://env.example:8443" << QStringList{}
                                     << "https://env.example:8443";
        QTest::newRow("option beats environment")
            << "https://env.example" << QStringList{"app", "--server", "https://arg.example"}
            << "https://arg.example";
        // The comparison strips a trailing slash, so this row shows only that the "--server=value"
        // form is read.
        QTest::newRow("option with =")
            << QString() << QStringList{"app", "--server=https://arg.example/"} << "https://arg.example";
        QTest::newRow("loopback http") << QString() << QStringList{"app", "--server", "http://127.0.0.1:5080"}
                                       << "http://127.0.0.1:5080";
        // The host is lowercased, so LOCALHOST is accepted as loopback and reported as localhost.
        QTest::newRow("localhost http") << "http://LOCALHOST:9" << QStringList{} << "http://localhost:9";
        QTest::newRow("ipv6 loopback http") << "http://[::1]:9" << QStringList{} << "http://[::1]:9";
        QTest::newRow("plain http elsewhere")
            << QString() << QStringList{"app", "--server", "http://192.0.2.5"} << "!unencrypted";
        // A domain that begins with loopback digits is not loopback, so plain http is refused.
        QTest::newRow("http on a loopback look-alike")
            << "http://127.0.0.1.example" << QStringList{} << "!unencrypted";
        QTest::newRow("other scheme") << "ftp://files.example" << QStringList{} << "!not a server address";
        QTest::newRow("no scheme") << "server.example" << QStringList{} << "!not a server address";
        QTest::newRow("path") << "https://server.example/api" << QStringList{} << "!origin only";
        QTest::newRow("credentials") << "https://user:pw@server.example" << QStringList{} << "!origin only";
        // An option given as the last argument with no value is an error, not a fallback to the
        // environment.
        QTest::newRow("option without value")
            << QString() << QStringList{"app", "--server"} << "!--server needs";
    }

    void picksAndChecksTheServer()
    {
        QFETCH(QString, environment);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const auto parsed =
            ServerSettings::fromSources(QStringLiteral("https://build.example"), environment, arguments);
        if (expected.startsWith(u'!')) {
            QVERIFY(!parsed.ok());
            QVERIFY2(parsed.error.contains(expected.mid(1)), qPrintable(parsed.error));
            // Checked for every refusal, so the credentials row proves that the password never
            // appears in the error text.
            QVERIFY(!parsed.error.contains(QLatin1String("pw")));
        } else {
            QVERIFY2(parsed.ok(), qPrintable(parsed.error));
            QCOMPARE(parsed.settings->baseUrl().toString(QUrl::StripTrailingSlash), expected);
        }
    }

    void anOverrideWinsOverEverything()
    {
        // The fourth argument overrides the option, the environment and the build default, even
        // though it is plain http.
        const auto parsed = ServerSettings::fromSources(
            QStringLiteral("https://build.example"), QStringLiteral("https://env.example"),
            {QStringLiteral("--server"), QStringLiteral("https://a.example")},
            QUrl(QStringLiteral("http://127.0.0.1:4000")));
        QVERIFY(parsed.ok());
        QCOMPARE(parsed.settings->origin(), QStringLiteral("http://127.0.0.1:4000"));
    }

    void buildsAddressesOnTheOrigin()
    {
        const auto settings =
            *ServerSettings::fromUrl(QUrl(QStringLiteral("https://s.example:444"))).settings;
        // FullyEncoded output shows that the query, including %20, is kept as given.
        QCOMPARE(settings.resolve(QStringLiteral("/api/vms?page=2&q=a%20b")).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://s.example:444/api/vms?page=2&q=a%20b"));
        QCOMPARE(settings.hubUrl().toString(), QStringLiteral("https://s.example:444/hubs/monitor"));
        // The origin keeps the non-default port 444.
        QCOMPARE(settings.origin(), QStringLiteral("https://s.example:444"));
        QVERIFY(!settings.isLoopback());
    }

    void theBuildDefaultIsAValidServer()
    {
        // The built-in default must pass the same checks as any other address.
        QVERIFY(ServerSettings::fromUrl(QUrl(ServerSettings::buildDefault())).ok());
    }
};

QTEST_GUILESS_MAIN(ServerSettingsTest)
#include "tst_serversettings.moc"
