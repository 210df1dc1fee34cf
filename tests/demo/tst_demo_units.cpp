// The demo server's building blocks that need no network: one-time codes, token signing, settings and
// the two parsers of outside input (HTTP request heads, hub frames).

#include "demo/demosettings.h"
#include "demo/httprequestparser.h"
#include "demo/hubprotocol.h"
#include "demo/jwt.h"
#include "demo/ratelimiter.h"
#include "demo/totp.h"

#include <QJsonDocument>
#include <QTest>

using namespace korvane::demo;

// Each slot builds its objects locally with no network. credentialsFromTheEnvironment is the only
// slot that touches process-wide state, and it unsets every variable it sets.
class DemoUnitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The SHA-1 reference values of RFC 6238, cut to six digits.
    void totpMatchesTheReferenceValues_data()
    {
        // Time is in Unix seconds; the code is compared as a string, so leading zeros such as
        // those in 005924 and 081804 must be kept.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");
        QTest::newRow("59") << qint64(59) << "287082";
        QTest::newRow("1111111109") << qint64(1111111109) << "081804";
        QTest::newRow("1111111111") << qint64(1111111111) << "050471";
        QTest::newRow("1234567890") << qint64(1234567890) << "005924";
        QTest::newRow("2000000000") << qint64(2000000000) << "279037";
        QTest::newRow("20000000000") << qint64(20000000000) << "353130";
    }
    void totpMatchesTheReferenceValues()
    {
        QFETCH(qint64, time);
        QFETCH(QString, code);
        // The 20 ASCII bytes the reference values are computed with; the Base32 test below reuses
        // them.
        const QByteArray secret("12345678901234567890");
        QCOMPARE(totp::code(secret, time), code);
        QVERIFY(totp::verify(secret, code, time));
        // With time 59, time + 30 = 89 falls one 30-second step later and passes, while time + 90
        // = 149 is three steps later and fails. Two steps of drift is not checked.
        QVERIFY(totp::verify(secret, code, time + 30)); // one step of drift
        QVERIFY(!totp::verify(secret, code, time + 90));
    }

    void base32RoundTrips()
    {
        const QByteArray secret("12345678901234567890");
        // encodeBase32 gives upper-case text. decodeBase32 also accepts lower case, and returns no
        // value for the text "not base32!" and for an empty string.
        const QString text = totp::encodeBase32(secret);
        QCOMPARE(text, QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
        QCOMPARE(totp::decodeBase32(text.toLower()), std::optional<QByteArray>(secret));
        QVERIFY(!totp::decodeBase32(QStringLiteral("not base32!")));
        QVERIFY(!totp::decodeBase32(QString()));
    }

    void jwtVerifiesOnlyItsOwnUnexpiredTokens()
    {
        // The key is 32 bytes of 'k'. The signer on the next lines differs only in its key, which
        // must be enough to make verification fail.
        const JwtSigner signer(QByteArray(32, 'k'));
        const QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("a")}, {QStringLiteral("exp"), 1000}};
        const QByteArray token = signer.sign(claims);
        // Expiry is exclusive: with exp 1000 the token verifies at now = 999 and fails at now =
        // 1000. A token with no exp claim fails even at now = 0.
        QCOMPARE(signer.verify(token, 999), std::optional<QJsonObject>(claims));
        QVERIFY(!signer.verify(token, 1000));
        QVERIFY(!JwtSigner(QByteArray(32, 'x')).verify(token, 999));
        // One byte appended to the token, or the token cut back to its last dot so the final
        // segment is gone, must both fail verification.
        QVERIFY(!signer.verify(token + "x", 999));
        QVERIFY(!signer.verify(token.left(token.lastIndexOf('.')), 999));
        QVERIFY(!signer.verify(signer.sign({{QStringLiteral("sub"), QStringLiteral("a")}}), 0)); // no expiry
        // The header names the algorithm.
        const QJsonObject header =
            QJsonDocument::fromJson(
                QByteArray::fromBase64(token.split('.').first(), QByteArray::Base64UrlEncoding))
                .object();
        // The first dot-separated segment is base64url-encoded JSON, and its alg must read HS256.
        QCOMPARE(header.value(QStringLiteral("alg")).toString(), QStringLiteral("HS256"));
    }

    void rateLimiterForgetsAfterTheWindow()
    {
        // Going by the checks, RateLimiter(2, 1000) blocks a key once it holds two failures within
        // 1000 ms. Failures at 0 and 500 block at 600. At 1000 the failure at 0 is 1000 ms old and
        // no longer counts, leaving one. Each key is counted on its own.
        RateLimiter limiter(2, 1000);
        limiter.recordFailure(QStringLiteral("k"), 0);
        QVERIFY(!limiter.isBlocked(QStringLiteral("k"), 10));
        limiter.recordFailure(QStringLiteral("k"), 500);
        QVERIFY(limiter.isBlocked(QStringLiteral("k"), 600));
        QVERIFY(!limiter.isBlocked(QStringLiteral("other"), 600));
        QVERIFY(!limiter.isBlocked(QStringLiteral("k"), 1000)); // the first failure has aged out
        QVERIFY(!limiter.isBlocked(QStringLiteral("k"), 1500));
    }

    void settingsFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        // Each row holds the options after the program name and whether parsing must succeed. The
        // test then requires an empty error on success and a non-empty one on failure.
        QTest::newRow("defaults") << QStringList{} << true;
        // This is the only row that contains --port, so the value checks at the end of the test
        // apply to it alone.
        QTest::newRow("everything") << QStringList{"--port",           "8123",
                                                   "--jwt-key",        "00112233445566778899aabbccddeeff",
                                                   "--token-lifetime", "1",
                                                   "--admin-password", "pw",
                                                   "--totp-secret",    "JBFHX9CSUMMI2IFV",
                                                   "--quiet"}
                                    << true;
        // 70000 is beyond the range of the quint16 port field, whose maximum is 65535.
        QTest::newRow("port too large") << QStringList{"--port", "70000"} << false;
        QTest::newRow("port not a number") << QStringList{"--port", "http"} << false;
        QTest::newRow("key not hex") << QStringList{"--jwt-key", "secret-key-secret-key"} << false;
        // "0011" is valid hex but is refused as too short. The 32 hex digits of the everything
        // row, 16 bytes, are accepted.
        QTest::newRow("key too short") << QStringList{"--jwt-key", "0011"} << false;
        QTest::newRow("lifetime zero") << QStringList{"--token-lifetime", "0"} << false;
        QTest::newRow("secret not base32") << QStringList{"--totp-secret", "1111"} << false;
        QTest::newRow("address without at") << QStringList{"--monitor-email", "monitor"} << false;
        QTest::newRow("empty password") << QStringList{"--employee-password", ""} << false;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false;
        // A negative count, a non-numeric count or 200001 is refused, while 0 and 50000 pass in
        // estateSettings below. The exact upper bound is not probed.
        QTest::newRow("workstations negative") << QStringList{"--workstations", "-1"} << false;
        QTest::newRow("workstations not a number") << QStringList{"--workstations", "many"} << false;
        QTest::newRow("workstations too many") << QStringList{"--workstations", "200001"} << false;
        QTest::newRow("interval not a number") << QStringList{"--simulate-interval-ms", "soon"} << false;
        QTest::newRow("dns filtering neither on nor off") << QStringList{"--dns-filtering", "maybe"} << false;
    }

    // Each row holds the options and the workstation count, simulation interval in ms, DNS
    // filtering flag and estate seed they must produce.
    void estateSettings_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("workstations");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("dnsFiltering");
        QTest::addColumn<quint32>("seed");
        // With no options: DefaultWorkstationCount, a 4000 ms interval, filtering on and seed 1.
        QTest::newRow("defaults") << QStringList{} << DemoSettings::DefaultWorkstationCount << 4000 << true
                                  << quint32(1);
        // "OFF" in upper case is read as off. 4294967295 is the largest quint32 value, so the seed
        // option accepts the full unsigned 32-bit range.
        QTest::newRow("large, quiet agents, no filtering")
            << QStringList{"--workstations",  "50000", "--simulate-interval-ms", "0",
                           "--dns-filtering", "OFF",   "--estate-seed",          "4294967295"}
            << 50000 << 0 << false << quint32(4294967295u);
        // Zero workstations is a valid estate, and the other settings keep their defaults.
        QTest::newRow("empty estate")
            << QStringList{"--workstations", "0"} << 0 << 4000 << true << quint32(1);
    }
    void estateSettings()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, workstations);
        QFETCH(int, interval);
        QFETCH(bool, dnsFiltering);
        QFETCH(quint32, seed);
        QString error;
        // "x" is the first element of the argument list, in the program-name position that every
        // call here fills before the options.
        const auto settings = DemoSettings::fromCommandLine(QStringList{"x"} + arguments, &error);
        QVERIFY2(settings, qPrintable(error));
        QCOMPARE(settings->workstationCount, workstations);
        QCOMPARE(settings->simulateIntervalMs, interval);
        QCOMPARE(settings->dnsFilteringEnabled, dnsFiltering);
        QCOMPARE(settings->estateSeed, seed);
    }
    void settingsFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QString error;
        const auto settings =
            DemoSettings::fromCommandLine(QStringList{"korvaneteam-demo-server"} + arguments, &error);
        // Success must show up both as a value and as an empty error text, and failure as neither.
        QCOMPARE(settings.has_value(), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (valid && arguments.contains(QStringLiteral("--port"))) {
            QCOMPARE(settings->port, quint16(8123));
            QCOMPARE(settings->jwtKey.toHex(), QByteArray("00112233445566778899aabbccddeeff"));
            QCOMPARE(settings->tokenLifetimeSeconds, 1);
            QCOMPARE(settings->administrator.password, QStringLiteral("pw"));
            QVERIFY(settings->quiet);
        }
    }

    // Each row gives the raw bytes, the expected RequestHead::State cast to int, the status to
    // answer a malformed head with (0 otherwise), and the body length the head announces.
    void parsesRequestHeads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state"); // RequestHead::State
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<qsizetype>("bodyBytes");
        using S = RequestHead::State;
        QTest::newRow("get") << QByteArray("GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n") << int(S::Complete) << 0
                             << qsizetype(0);
        // The head is Complete even though only "{" of the body has arrived. bodyBytes reports the
        // 12 declared by Content-Length, so the body is read separately from the head.
        QTest::newRow("post with body") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 12\r\n\r\n{")
                                        << int(S::Complete) << 0 << qsizetype(12);
        // Without the blank line that ends a head, the result is Incomplete with no error status;
        // empty input gives the same result.
        QTest::newRow("head not finished")
            << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n") << int(S::Incomplete) << 0 << qsizetype(0);
        QTest::newRow("empty") << QByteArray() << int(S::Incomplete) << 0 << qsizetype(0);
        // Malformed heads map to specific statuses: 400 for bad syntax (no version, absolute-form
        // target, HTTP/2, a space in a header name, a non-numeric length), 413 for an oversized
        // Content-Length, 501 for chunked encoding and 431 for an endless head.
        QTest::newRow("no version") << QByteArray("GET /a\r\n\r\n") << int(S::Malformed) << 400
                                    << qsizetype(0);
        QTest::newRow("absolute target")
            << QByteArray("GET http://x/a HTTP/1.1\r\n\r\n") << int(S::Malformed) << 400 << qsizetype(0);
        QTest::newRow("http 2") << QByteArray("GET /a HTTP/2\r\n\r\n") << int(S::Malformed) << 400
                                << qsizetype(0);
        QTest::newRow("space in header name") << QByteArray("GET /a HTTP/1.1\r\nBad Name: x\r\n\r\n")
                                              << int(S::Malformed) << 400 << qsizetype(0);
        QTest::newRow("length not a number") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: ten\r\n\r\n")
                                             << int(S::Malformed) << 400 << qsizetype(0);
        QTest::newRow("length too large")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n") << int(S::Malformed)
            << 413 << qsizetype(0);
        QTest::newRow("chunked") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << int(S::Malformed) << 501 << qsizetype(0);
        // 65 × 1024 = 66560 bytes of 'x' with no line end. The parser gives up with 431 instead of
        // waiting for more input as Incomplete.
        QTest::newRow("endless head")
            << QByteArray(65 * 1024, 'x') << int(S::Malformed) << 431 << qsizetype(0);
    }
    void parsesRequestHeads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(int, errorStatus);
        QFETCH(qsizetype, bodyBytes);
        const RequestHead head = parseRequestHead(bytes);
        QCOMPARE(int(head.state), state);
        QCOMPARE(head.errorStatus, errorStatus);
        QCOMPARE(head.bodyBytes, bodyBytes);
        // Every Malformed result must also carry a non-empty error text.
        if (head.state == RequestHead::State::Malformed)
            QVERIFY(!head.error.isEmpty());
    }

    void requestHeadDetails()
    {
        // One head that exercises several cases: a percent-encoded query, an upper-case header
        // name, HTTP/1.0, a cookie header with two pairs, and a bearer token padded with spaces.
        const QByteArray raw =
            "GET /hubs/monitor?id=a%2Bb&access_token=t.k.n HTTP/1.0\r\nUPGRADE: WebSocket\r\n"
            "Cookie: a=1; korvaneteam_refresh=r\r\nAuthorization: Bearer  abc \r\n\r\n";
        // Bytes after the head are not counted, so headBytes equals raw.size() and marks where the
        // following data starts.
        const RequestHead head = parseRequestHead(raw + "next bytes");
        QCOMPARE(head.state, RequestHead::State::Complete);
        QCOMPARE(head.headBytes, raw.size());
        QCOMPARE(head.request.path, QStringLiteral("/hubs/monitor"));
        // %2B decodes to a literal '+', so the id reads a+b.
        QCOMPARE(head.request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
                 QStringLiteral("a+b"));
        // "UPGRADE: WebSocket" is still recognised as an upgrade, so header names are matched
        // without regard to case. closeAfter is set for this HTTP/1.0 request, which has no
        // Connection header.
        QVERIFY(head.upgrade);
        QVERIFY(head.closeAfter);
        QCOMPARE(head.request.cookie("korvaneteam_refresh"), QByteArray("r"));
        // bearerToken drops the extra spaces in "Bearer  abc ", leaving abc.
        QCOMPARE(head.request.bearerToken(), QByteArray("abc"));
    }

    void splitsHubRecords()
    {
        // Records end with the byte 0x1e. takeRecords returns each finished record without its
        // separator and leaves the unfinished tail in the buffer for the next read.
        QByteArray buffer("{\"type\":6}\x1e{\"type\":");
        QCOMPARE(hubprotocol::takeRecords(buffer), QList<QByteArray>{"{\"type\":6}"});
        QCOMPARE(buffer, QByteArray("{\"type\":"));
        // Appending "7}" plus two separators completes the second record and yields an empty
        // record between the separators, which leaves the buffer empty.
        buffer += "7}\x1e\x1e";
        QCOMPARE(hubprotocol::takeRecords(buffer), (QList<QByteArray>{"{\"type\":7}", ""}));
        QVERIFY(buffer.isEmpty());
        // parseMessage gives no message for empty text or for the non-integer type 1.5, and
        // returns a type-1 message as a JSON object whose target can be read.
        QVERIFY(!hubprotocol::parseMessage("").message);
        QCOMPARE(hubprotocol::parseMessage("{\"type\":1,\"target\":\"Echo\",\"arguments\":[1]}")
                     .message->value(QStringLiteral("target"))
                     .toString(),
                 QStringLiteral("Echo"));
        QVERIFY(!hubprotocol::parseMessage("{\"type\":1.5}").message);
        // checkHandshake returns an empty string when it accepts. Version 1 passes, while version
        // 0 or a missing version gives error text.
        QVERIFY(hubprotocol::checkHandshake("{\"protocol\":\"json\",\"version\":1}").isEmpty());
        QVERIFY(!hubprotocol::checkHandshake("{\"protocol\":\"json\",\"version\":0}").isEmpty());
        QVERIFY(!hubprotocol::checkHandshake("{\"protocol\":\"json\"}").isEmpty());
    }

    // The environment supplies a value when no option names it, and an option given on the command
    // line overrides it.
    void credentialsFromTheEnvironment()
    {
        qputenv("KORVANE_DEMO_ADMIN_PASSWORD", "from-env");
        QString error;
        auto settings = DemoSettings::fromCommandLine({QStringLiteral("x")}, &error);
        QCOMPARE(settings->administrator.password, QStringLiteral("from-env"));
        // The command line wins over the environment.
        settings = DemoSettings::fromCommandLine(
            {QStringLiteral("x"), QStringLiteral("--admin-password"), QStringLiteral("cli")}, &error);
        QCOMPARE(settings->administrator.password, QStringLiteral("cli"));
        qunsetenv("KORVANE_DEMO_ADMIN_PASSWORD");

        // The workstation count and the interval are read from the environment as well. Here the
        // environment holds 12000 and 250, and --workstations 20 overrides the count.
        qputenv("KORVANE_DEMO_WORKSTATIONS", "12000");
        qputenv("KORVANE_DEMO_SIMULATE_INTERVAL_MS", "250");
        settings = DemoSettings::fromCommandLine({QStringLiteral("x")}, &error);
        QCOMPARE(settings->workstationCount, 12000);
        QCOMPARE(settings->simulateIntervalMs, 250);
        settings = DemoSettings::fromCommandLine(
            {QStringLiteral("x"), QStringLiteral("--workstations"), QStringLiteral("20")}, &error);
        QCOMPARE(settings->workstationCount, 20);
        qunsetenv("KORVANE_DEMO_WORKSTATIONS");
        qunsetenv("KORVANE_DEMO_SIMULATE_INTERVAL_MS");
    }
};

QTEST_GUILESS_MAIN(DemoUnitsTest)
#include "tst_demo_units.moc"
