/*
 * Tests ServerListModel through ThingsModel, a minimal subclass that supplies the request path and
 * the load error text. applyItems() merges a JSON array by id and emits only fine-grained signals,
 * which a QAbstractItemModelTester checks. The other tests use HeldAnswers, which keeps each
 * request in `waiting` until the test answers it by index. With it, the tests check that stale
 * loads are dropped, that a paused list ignores background refreshes, and that broken answers
 * become errors rather than empty lists.
 */
#include "console/net/serverlistmodel.h"
#include "tests/net/heldanswers.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using test::HeldAnswers;

namespace {

// The concrete model under test, where loadFallback gives the text the error rows expect when the
// server sends no usable message.
class ThingsModel : public ServerListModel {
public:
    using ServerListModel::ServerListModel;
    using ServerListModel::invalidate;
    QString path = QStringLiteral("/api/things");

protected:
    QString requestPath() const override { return path; }
    QString loadFallback() const override { return QStringLiteral("Failed to load things."); }
};

// Builds the array the model reads, for example {1, "a"} becomes {"id":1,"name":"a"}.
QJsonArray things(std::initializer_list<std::pair<int, const char *>> rows)
{
    QJsonArray array;
    for (const auto &[id, name] : rows)
        array.append(QJsonObject{{"id", id}, {"name", QString::fromUtf8(name)}});
    return array;
}

// Reads each row's IdRole back as a string, so id 1 appears as "1".
QStringList idsOf(const ServerListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), ServerListModel::IdRole).toString());
    return ids;
}


} // namespace

class ServerListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergesByIdSignallingOnlyWhatChanged()
    {
        ThingsModel model;
        // The tester checks the model's consistency after every signal and reports any breach as a
        // QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.applyItems(things({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
        QCOMPARE(idsOf(model), (QStringList{"1", "2", "3", "4"}));

        // The spies are created after the first fill, so the initial insertion of four rows is not
        // counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // The same list again: nothing at all.
        model.applyItems(things({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
        QCOMPARE(changed.size() + inserted.size() + removed.size() + moved.size(), 0);

        // One row changed: one signal, for that row only.
        model.applyItems(things({{1, "a"}, {2, "B"}, {3, "c"}, {4, "d"}}));
        QCOMPARE(changed.size(), 1);
        // Id 2 sits in row 1, so the single dataChanged must start at row 1.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.get(1).value("name").toString(), QStringLiteral("B"));

        // Removed, inserted and reordered rows, never a reset.
        model.applyItems(things({{4, "d"}, {5, "e"}, {6, "f"}, {1, "a"}, {3, "c"}}));
        QCOMPARE(idsOf(model), (QStringList{"4", "5", "6", "1", "3"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1); // 5 and 6 arrive as one run
        QVERIFY(moved.size() >= 1);
        QCOMPARE(reset.size(), 0);

        // A repeated id keeps its first row.
        model.applyItems(things({{7, "g"}, {7, "again"}, {4, "d"}}));
        QCOMPARE(idsOf(model), (QStringList{"7", "4"}));
        QCOMPARE(model.get(0).value("name").toString(), QStringLiteral("g"));
        QCOMPARE(model.count(), 2);
    }

    void onlyTheLatestLoadIsApplied()
    {
        HeldAnswers held;
        ApiClient client(held.settings(), nullptr, nullptr);
        ThingsModel model;
        model.setApi(&client);
        // Two reloads give two held requests, with index 0 the older and index 1 the newer.
        model.reload();
        model.reload();
        QTRY_COMPARE(held.waiting.size(), 2);
        // The newer answer first, then the older one: the older one is dropped.
        held.answer(1, 200, QJsonDocument(things({{2, "new"}})).toJson());
        QTRY_COMPARE(idsOf(model), QStringList{"2"});
        // Loading ends as soon as the latest request is answered, even though the older one is
        // still outstanding.
        QVERIFY(!model.loading());
        held.answer(0, 200, QJsonDocument(things({{1, "old"}})).toJson());
        // qWait gives the older answer time to arrive, because QTRY cannot wait for something that
        // must stay unchanged.
        QTest::qWait(100);
        QCOMPARE(idsOf(model), QStringList{"2"});

        // invalidate() drops what is on its way too.
        model.reload();
        QTRY_COMPARE(held.waiting.size(), 3);
        // invalidate() clears the loading flag at once, without waiting for the outstanding
        // request.
        model.invalidate();
        QVERIFY(!model.loading());
        held.answer(2, 200, QJsonDocument(things({{3, "stale"}})).toJson());
        QTest::qWait(100);
        QCOMPARE(idsOf(model), QStringList{"2"});
    }

    void pausedListsIgnoreBackgroundAnswers()
    {
        HeldAnswers held;
        ApiClient client(held.settings(), nullptr, nullptr);
        ThingsModel model;
        model.setApi(&client);
        model.applyItems(things({{1, "a"}}));
        // A background refresh, unlike reload(), which the pause below does not stop.
        model.refreshSilently();
        QTRY_COMPARE(held.waiting.size(), 1);
        model.setPaused(true); // a dialog opened while the refresh was on its way
        held.answer(0, 200, QJsonDocument(things({{1, "changed"}, {2, "b"}})).toJson());
        QTest::qWait(100);
        QCOMPARE(model.get(0).value("name").toString(), QStringLiteral("a"));
        QCOMPARE(model.count(), 1);

        // A load the user asked for still applies.
        model.reload();
        QTRY_COMPARE(held.waiting.size(), 2);
        held.answer(1, 200, QJsonDocument(things({{1, "changed"}})).toJson());
        QTRY_COMPARE(model.get(0).value("name").toString(), QStringLiteral("changed"));
    }

    // Every row is a failure that must end in errorText. The model's fallback is shown unless an
    // error status carries a message, and a top-level object or an item without an id counts as
    // unreadable.
    void unreadableAnswersAreErrorsNotEmptyLists_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("truncated") << 200 << QByteArray("[{\"id\":1},{\"id") << "Failed to load things.";
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>") << "Failed to load things.";
        QTest::newRow("object") << 200 << QByteArray("{\"items\":[]}") << "Failed to load things.";
        QTest::newRow("item without id") << 200 << QByteArray("[{\"name\":\"x\"}]") << "Failed to load things.";
        QTest::newRow("server message") << 500 << QByteArray("{\"message\":\"Database down\"}") << "Database down";
        QTest::newRow("bare 5xx") << 502 << QByteArray() << "Failed to load things.";
    }

    void unreadableAnswersAreErrorsNotEmptyLists()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        HeldAnswers held;
        ApiClient client(held.settings(), nullptr, nullptr);
        ThingsModel model;
        model.setApi(&client);
        model.reload();
        QTRY_COMPARE(held.waiting.size(), 1);
        held.answer(0, status, body);
        QTRY_COMPARE(model.errorText(), error);
        // A failed first load leaves loaded() false instead of treating the list as loaded and
        // empty.
        QVERIFY(!model.loaded());
        QVERIFY(!model.loading());

        // A later success clears the error; a silent failure after it keeps rows and says nothing.
        model.reload();
        QTRY_COMPARE(held.waiting.size(), 2);
        held.answer(1, 200, QJsonDocument(things({{1, "a"}})).toJson());
        QTRY_VERIFY(model.loaded());
        QCOMPARE(model.errorText(), QString());
        // The same bad answer to a silent refresh keeps the one row and sets no error text.
        model.refreshSilently();
        QTRY_COMPARE(held.waiting.size(), 3);
        held.answer(2, status, body);
        QTest::qWait(100);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.errorText(), QString());
    }
};

QTEST_MAIN(ServerListModelTest)
#include "tst_serverlistmodel.moc"
