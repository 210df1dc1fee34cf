/*
 * Tests the wire-level helpers in isolation: encoding and decoding hub messages with their record
 * separator, reading the handshake answer, splitting a server-sent event stream into data
 * payloads, reading role and subject claims from a token's payload, and turning error bodies into
 * displayed messages and ApiErrors. Decoding reports the messages it could read, how many bytes it
 * used and an error, so callers can keep an unfinished tail and feed it again. Each parser is
 * checked on good input, on input cut short and on malformed input.
 */
#include "console/net/apiresponse.h"
#include "console/net/errorbody.h"
#include "console/net/hubprotocol.h"
#include "console/net/sseparser.h"
#include "console/net/tokenclaims.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvane;

namespace {

// Builds a three-part dotted token in which only the middle part varies: the payload JSON,
// base64url-encoded without padding. The fixed first and last parts are never checked by the claim
// readers tested here.
QString token(const QByteArray &payloadJson)
{
    const auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1("eyJhbGciOiJIUzI1NiJ9." + payloadJson.toBase64(base64url) + ".c2lnbmF0dXJl");
}

} // namespace

class NetProtocolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripsEveryMessageTheClientHandles()
    {
        // Covers an invocation with and without an id, completions with a value, with null and
        // with an error, a ping, and a close that allows reconnecting.
        const QList<hub::Message> messages{
            hub::Message::invocation(QStringLiteral("SendOffer"),
                                     QJsonArray{QStringLiteral("s1"), QStringLiteral("v=0")},
                                     QStringLiteral("7")),
            hub::Message::invocation(QStringLiteral("VmStatusChanged"), QJsonArray{QJsonObject{{"id", 3}}}),
            hub::Message::completion(QStringLiteral("7"), QJsonValue(QStringLiteral("ok"))),
            hub::Message::completion(QStringLiteral("8"), QJsonValue::Null),
            hub::Message::failedCompletion(QStringLiteral("9"), QStringLiteral("Not allowed")),
            hub::Message::ping(),
            hub::Message::close(QStringLiteral("server going away"), true),
        };
        QByteArray wire;
        for (const auto &m : messages)
            wire += hub::encode(m);

        const auto decoded = hub::decode(wire);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        // All bytes used means the last record's separator was consumed as well, so no tail is
        // left.
        QCOMPARE(decoded.consumed, wire.size());
        QCOMPARE(decoded.messages.size(), messages.size());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const auto &a = messages.at(i);
            const auto &b = decoded.messages.at(i);
            QCOMPARE(b.type, a.type);
            QCOMPARE(b.invocationId, a.invocationId);
            QCOMPARE(b.target, a.target);
            QCOMPARE(b.arguments, a.arguments);
            QCOMPARE(b.hasResult, a.hasResult);
            QCOMPARE(b.result, a.result);
            QCOMPARE(b.error, a.error);
            QCOMPARE(b.allowReconnect, a.allowReconnect);
        }
    }

    void keepsAPartialRecordForLater()
    {
        const QByteArray first = hub::encode(hub::Message::ping());
        const QByteArray second =
            hub::encode(hub::Message::invocation(QStringLiteral("Answer"), {QStringLiteral("sdp")}));
        // The whole ping record plus the first 10 bytes of the next record, which has no separator
        // yet.
        const QByteArray wire = first + second.left(10);

        auto decoded = hub::decode(wire);
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.messages.size(), 1);
        // consumed stops at the end of the last complete record, so the 10-byte partial record
        // stays with the caller.
        QCOMPARE(decoded.consumed, first.size());

        // The caller's job: re-feed the unconsumed bytes followed by the rest of the record.
        decoded = hub::decode(wire.mid(decoded.consumed) + second.mid(10));
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.messages.size(), 1);
        QCOMPARE(decoded.messages.first().target, QStringLiteral("Answer"));
    }

    void skipsMessagesOfTypesItNeverAskedFor()
    {
        const auto decoded =
            hub::decode(QByteArrayLiteral("{\"type\":2,\"invocationId\":\"1\",\"item\":4}\x1e"
                                          "{\"type\":99}\x1e{\"type\":6}\x1e"));
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.messages.size(), 1);
        QCOMPARE(decoded.messages.first().type, hub::MessageType::Ping);
    }

    void refusesMalformedRecords_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("not json") << QByteArrayLiteral("{type:1\x1e");
        QTest::newRow("truncated json") << QByteArrayLiteral("{\"type\":1,\"target\":\"A\x1e");
        QTest::newRow("not an object") << QByteArrayLiteral("[1,2]\x1e");
        QTest::newRow("no type") << QByteArrayLiteral("{\"target\":\"A\"}\x1e");
        QTest::newRow("type is text") << QByteArrayLiteral("{\"type\":\"1\"}\x1e");
        QTest::newRow("fractional type") << QByteArrayLiteral("{\"type\":1.5}\x1e");
        QTest::newRow("invocation without target") << QByteArrayLiteral("{\"type\":1,\"arguments\":[]}\x1e");
        QTest::newRow("arguments not a list")
            << QByteArrayLiteral("{\"type\":1,\"target\":\"A\",\"arguments\":{}}\x1e");
        QTest::newRow("completion without id") << QByteArrayLiteral("{\"type\":3,\"result\":1}\x1e");
        QTest::newRow("completion error not text")
            << QByteArrayLiteral("{\"type\":3,\"invocationId\":\"1\",\"error\":5}\x1e");
        QTest::newRow("empty record") << QByteArrayLiteral("\x1e");
        QTest::newRow("bad utf-8") << QByteArrayLiteral("{\"type\":1,\"target\":\"\xff\xfe\"}\x1e");
    }

    void refusesMalformedRecords()
    {
        QFETCH(QByteArray, wire);
        // A good record first: the error must not lose what came before it.
        const auto decoded = hub::decode(hub::encode(hub::Message::ping()) + wire);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.messages.size(), 1);
    }

    void refusesOversizedRecordsEvenBeforeTheyEnd()
    {
        // 37 bytes of framing plus 200 of padding make a 240-byte record, against a limit of 100.
        const QByteArray big =
            "{\"type\":1,\"target\":\"A\",\"arguments\":[\"" + QByteArray(200, 'x') + "\"]}";
        QVERIFY(!hub::decode(big + '\x1e', 100).ok());
        QVERIFY(!hub::decode(big, 100).ok()); // no separator yet: still refused, nothing buffered forever
        // With the limit at 240 the record passes even with its separator added, so the limit
        // counts the record without the separator.
        QVERIFY(hub::decode(big + '\x1e', big.size()).ok());
    }

    void readsTheHandshakeAnswer_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("consumed");
        // Only the 3-byte "{}" record and its separator are used; the ping after it is left for
        // the message decoder.
        QTest::newRow("accepted") << QByteArrayLiteral("{}\x1e{\"type\":6}\x1e") << true << QString() << 3;
        // The refusal is 32 bytes of JSON plus the separator, so 33 bytes are used and the answer
        // counts as complete, with an error.
        QTest::newRow("refused") << QByteArrayLiteral("{\"error\":\"Unsupported protocol\"}\x1e") << true
                                 << QStringLiteral("Unsupported protocol") << 33;
        // With no separator yet the answer is incomplete, nothing is used and there is no error.
        QTest::newRow("incomplete") << QByteArrayLiteral("{") << false << QString() << 0;
        // 12 bytes plus the separator make 13; the error wraps the JSON parser's own text.
        QTest::newRow("garbage") << QByteArrayLiteral("HTTP/1.1 400\x1e") << true
                                 << QStringLiteral(
                                        "malformed hub handshake answer: hub record is not valid JSON: "
                                        "illegal value")
                                 << 13;
    }

    void readsTheHandshakeAnswer()
    {
        QFETCH(QByteArray, wire);
        QFETCH(bool, complete);
        QFETCH(QString, error);
        QFETCH(int, consumed);
        const auto result = hub::parseHandshakeResponse(wire);
        QCOMPARE(result.complete, complete);
        QCOMPARE(result.error, error);
        QCOMPARE(result.consumed, consumed);
    }

    void splitsServerSentEvents()
    {
        // The stream mixes a comment line, a single data line, an ignored event field, two data
        // lines joined by "\n", an id field ended by bare CR pairs, and a bare "data" field. The
        // three expected payloads show that the id-only event produces nothing.
        const QByteArray stream = ": keep-alive comment\r\n"
                                  "data: {\"type\":6}\x1e\r\n\r\n"
                                  "event: ignored\n"
                                  "data:first\n"
                                  "data: second\n\n"
                                  "id: 3\r\r"
                                  "data\r\n\r\n";
        // Byte by byte and in one piece must give the same events.
        for (const qsizetype piece : {qsizetype(1), stream.size()}) {
            hub::SseParser parser(1024);
            QList<QByteArray> events;
            QString error;
            for (qsizetype i = 0; i < stream.size(); i += piece)
                events +=
                    parser.feed(QByteArrayView(stream).sliced(i, std::min(piece, stream.size() - i)), &error);
            QVERIFY(error.isEmpty());
            QCOMPARE(events, (QList<QByteArray>{"{\"type\":6}\x1e", "first\nsecond", ""}));
        }

        hub::SseParser small(16);
        QString error;
        // A 40-byte data line with no line end yet is still refused against the 16-byte limit, so
        // an unfinished field cannot grow without bound.
        small.feed("data: " + QByteArray(40, 'x'), &error);
        QVERIFY(error.contains(QLatin1String("larger than 16 bytes")));
    }

    void readsClaims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("subject");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("plain") << token(R"({"role":"Administrator","sub":"a1"})") << "Administrator"
                               << "a1";
        // When the role claim is a list, its first entry is taken.
        QTest::newRow("role list") << token(R"({"role":["SuperAdministrator","Administrator"],"sub":"a1"})")
                                   << "SuperAdministrator"
                                   << "a1";
        // Long-form claim names are read for both role and subject.
        QTest::newRow("identity claim names")
            << token("{\"http:\\/\\/schemas.microsoft.com/ws/2008/06/identity/claims/"
                     "role\":[\"ReadOnlyMonitor\"],"
                     "\"http:\\/\\/schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier\":\"n7\"}")
            << "ReadOnlyMonitor"
            << "n7";
        QTest::newRow("nameid") << token(R"({"nameid":"n2"})") << none << "n2";
        // Claims that are not text count as absent, as does an empty role list.
        QTest::newRow("non-text values") << token(R"({"role":5,"sub":{"x":1}})") << none << none;
        QTest::newRow("empty role list") << token(R"({"role":[]})") << none << none;
        QTest::newRow("utf-8 text") << token(R"({"role":"Админ","sub":"ü"})") << "Админ"
                                    << "ü";
        QTest::newRow("payload not json") << token("not json") << none << none;
        QTest::newRow("payload not an object") << token("[1]") << none << none;
        // Every malformed token gives no role and no subject, not an error.
        QTest::newRow("payload not base64url") << QStringLiteral("a.$$$.c") << none << none;
        QTest::newRow("payload not utf-8") << token("{\"role\":\"\xff\"}") << none << none;
        QTest::newRow("one part") << QStringLiteral("garbage") << none << none;
        QTest::newRow("empty") << QString() << none << none;
    }

    void readsClaims()
    {
        QFETCH(QString, token);
        QFETCH(QString, role);
        QFETCH(QString, subject);
        QCOMPARE(tokenclaims::role(token).value_or(QStringLiteral("<none>")), role);
        QCOMPARE(tokenclaims::subject(token).value_or(QStringLiteral("<none>")), subject);
    }

    void readsErrorBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("apiMessage");
        QTest::addColumn<QString>("apiCode");
        // readErrorMessage falls back from message to error to the fallback text, while
        // toApiError's message uses only message, and its code is kept only when it is text.
        const QString fallback = QStringLiteral("Fallback.");
        const QString none = QStringLiteral("<null>");
        QTest::newRow("message and code")
            << QByteArray(R"({"message":"No.","code":"password_change_required"})") << "No."
            << "No."
            << "password_change_required";
        QTest::newRow("error only") << QByteArray(R"({"error":"Bad thing"})") << "Bad thing" << fallback
                                    << none;
        // A null message is passed over for the error member in the shown text but not in the
        // ApiError.
        QTest::newRow("null message falls to error")
            << QByteArray(R"({"message":null,"error":"E"})") << "E" << fallback << none;
        QTest::newRow("code not text") << QByteArray(R"({"message":"M","code":42})") << "M"
                                       << "M" << none;
        // Bodies that are empty, not JSON, or JSON but not an object all give the fallback and no
        // code.
        QTest::newRow("empty body") << QByteArray() << fallback << fallback << none;
        QTest::newRow("html") << QByteArray("<html>502</html>") << fallback << fallback << none;
        QTest::newRow("truncated json") << QByteArray("{\"message\":\"cut") << fallback << fallback << none;
        QTest::newRow("json list") << QByteArray(R"(["message"])") << fallback << fallback << none;
        QTest::newRow("json text") << QByteArray(R"("message")") << fallback << fallback << none;
    }

    void readsErrorBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(QString, apiMessage);
        QFETCH(QString, apiCode);
        ApiResponse response;
        response.status = 409;
        response.body = body;
        QCOMPARE(readErrorMessage(response, QStringLiteral("Fallback.")), shown);
        const ApiError error = toApiError(response, QStringLiteral("Fallback."));
        QCOMPARE(error.message, apiMessage);
        QCOMPARE(error.code.value_or(QStringLiteral("<null>")), apiCode);
        // The status is copied into the ApiError whether or not the body could be read.
        QCOMPARE(error.status, 409);
    }
};

QTEST_GUILESS_MAIN(NetProtocolTest)
#include "tst_netprotocol.moc"
