/*
 * Checks the JSON reading helpers that turn an ApiResponse into an object or an array, or into an
 * ApiError that holds a message and a status. Table-driven rows pair a response with the members
 * it must have and the expected outcome. A response is accepted only with a success status and a
 * body of the right shape holding every required member. Otherwise the error message is the
 * server's own message or error text where a failing status gives one, and the caller's fallback
 * text in every other case. A last test checks that boundedText cuts long server text to a limit
 * and that this cut also applies to messages from failed calls.
 */
#include "console/net/jsonreader.h"

#include <QTest>

Q_DECLARE_METATYPE(korvane::ApiResponse)

using namespace korvane;

namespace {

// Fills in only the status and body; the other two members are left empty.
ApiResponse answer(int status, const QByteArray &body)
{
    return ApiResponse{status, body, {}, {}};
}

const QString Fallback = QStringLiteral("Failed to load things.");

} // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Status is expected to be 0 on success, but the test compares it only when a read fails.
    void readsObjectsOrSaysWhy_data()
    {
        QTest::addColumn<ApiResponse>("response");
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");

        const QStringList name{QStringLiteral("name")};
        QTest::newRow("complete") << answer(200, "{\"name\":\"a\"}") << name << true << QString() << 0;
        QTest::newRow("nothing required") << answer(200, "{}") << QStringList() << true << QString() << 0;
        QTest::newRow("missing member") << answer(200, "{\"other\":1}") << name << false << Fallback << 200;
        // A member that is present but null counts as missing.
        QTest::newRow("null member") << answer(200, "{\"name\":null}") << name << false << Fallback << 200;
        QTest::newRow("truncated") << answer(200, "{\"name\":\"a") << name << false << Fallback << 200;
        QTest::newRow("not json") << answer(200, "<html></html>") << name << false << Fallback << 200;
        QTest::newRow("empty body") << answer(200, "") << QStringList() << false << Fallback << 200;
        QTest::newRow("array, not object") << answer(200, "[]") << QStringList() << false << Fallback << 200;
        // A failing status with a message or error member shows that text. A failing status with
        // an empty body, or a response that never arrived (status 0), falls back to the caller's
        // text.
        QTest::newRow("5xx with message") << answer(500, "{\"message\":\"Database down\"}") << name << false
                                          << QStringLiteral("Database down") << 500;
        QTest::newRow("4xx with error only") << answer(400, "{\"error\":\"Bad scope\"}") << name << false
                                             << QStringLiteral("Bad scope") << 400;
        QTest::newRow("5xx bare") << answer(503, "") << name << false << Fallback << 503;
        // The unreachable row puts a connection error text in the fourth member; the expected
        // message is still the fallback, not that text.
        QTest::newRow("unreachable") << ApiResponse{0, {}, {}, QStringLiteral("Connection refused")} << name
                                     << false << Fallback << 0;
    }

    void readsObjectsOrSaysWhy()
    {
        QFETCH(ApiResponse, response);
        QFETCH(QStringList, required);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, status);
        const auto read = readObject(response, Fallback, required);
        QCOMPARE(read.ok(), ok);
        if (!ok) {
            QCOMPARE(read.error.message, message);
            QCOMPARE(read.error.status, status);
        }
    }

    void readsArraysOrSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("body");
        // An empty member name means the body itself must be the array; otherwise the array is
        // read from that member of an object.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("itemRequired");
        QTest::addColumn<int>("count"); // -1: the read fails

        const QStringList id{QStringLiteral("id")};
        QTest::newRow("bare array") << QByteArray("[{\"id\":1},{\"id\":2}]") << QString() << id << 2;
        QTest::newRow("empty array") << QByteArray("[]") << QString() << id << 0;
        QTest::newRow("wrapped") << QByteArray("{\"items\":[{\"id\":1}],\"totalCount\":1}")
                                 << QStringLiteral("items") << id << 1;
        QTest::newRow("wrapped, member missing") << QByteArray("{\"totalCount\":0}") << QStringLiteral("items")
                                                 << id << -1;
        QTest::newRow("wrapped, member not array") << QByteArray("{\"items\":{}}") << QStringLiteral("items")
                                                   << id << -1;
        QTest::newRow("object where array expected") << QByteArray("{}") << QString() << id << -1;
        // One bad item fails the whole read, not just that item.
        QTest::newRow("item without id") << QByteArray("[{\"id\":1},{\"name\":\"x\"}]") << QString() << id << -1;
        QTest::newRow("item not object") << QByteArray("[{\"id\":1},3]") << QString() << id << -1;
        // With no required members, items that are not objects are accepted.
        QTest::newRow("items unchecked") << QByteArray("[1,2,3]") << QString() << QStringList() << 3;
        QTest::newRow("truncated") << QByteArray("[{\"id\":1},{\"id\"") << QString() << id << -1;
    }

    void readsArraysOrSaysWhy()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, member);
        QFETCH(QStringList, itemRequired);
        QFETCH(int, count);
        const auto read = readArray(answer(200, body), Fallback, member, itemRequired);
        QCOMPARE(read.ok(), count >= 0);
        if (count >= 0)
            QCOMPARE(read.value->size(), count);
        else
            QCOMPARE(read.error.message, Fallback);
    }

    void cutsLongServerText()
    {
        QCOMPARE(boundedText(QStringLiteral("short")), QStringLiteral("short"));
        // Five million characters against a limit of 1000.
        const QString huge(5 * 1024 * 1024, QLatin1Char('x'));
        const QString cut = boundedText(huge, 1000);
        QCOMPARE(cut.size(), 1000);
        // The cut result is exactly 1000 units long and ends in the ellipsis character U+2026.
        QVERIFY(cut.endsWith(QChar(0x2026)));
        // A surrogate pair at the cut is never split.
        const QString emoji = QString(998, QLatin1Char('a')) + QString::fromUtf8("😀😀😀");
        const QString cutEmoji = boundedText(emoji, 1000);
        QVERIFY(!cutEmoji.at(cutEmoji.size() - 2).isHighSurrogate());
        // A message from a failed call is cut as well.
        const QByteArray longMessage = "{\"message\":\"" + QByteArray(100000, 'm') + "\"}";
        // A 100000-byte message from a failing call comes back no longer than 1000 characters.
        QVERIFY(readObject(answer(500, longMessage), Fallback).error.message.size() <= 1000);
    }
};

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_jsonreader.moc"
