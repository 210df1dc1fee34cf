/*
 * Tests the live-monitoring grid in four layers. The first layer is the pure helpers:
 * connected-first ordering, paging with a pager text and layout name, and the saved-tab format.
 * The second is the tile model, which must apply a new page by key. The third is the monitoring
 * model, driven by a real workstation store over the demo fixture. Each data-driven slot pairs a
 * `_data` table with a body that fetches the columns by name and checks them with QTEST. The
 * estate test depends on its order: settings and store are set first, then paging, then a deletion
 * and reload, and only then is the tabs mode opened.
 */
#include "console/live/livegrid.h"
#include "console/live/livemonitoringmodel.h"
#include "console/live/livetilemodel.h"
#include "tests/integration/demofixture.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::live;

namespace {
// Builds the ids "vm1" to "vmN" in order; a count of zero or less gives an empty list.
QStringList ids(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("vm%1").arg(i);
    return list;
}
} // namespace

class LiveGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ordering()
    {
        const QList<GridEntry> entries{{"a", false}, {"b", true}, {"c", false}, {"d", true}, {"e", true}};
        // Connected entries keep their input order (b, d, e), and so do the rest (a, c): a stable
        // split rather than a sort.
        QCOMPARE(orderConnectedFirst(entries), (QStringList{"b", "d", "e", "a", "c"}));
    }

    void paging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("pager");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("layout");
        // An empty list still reports one page at index 0, shows no pager, and reads "0–0 of 0".
        QTest::newRow("empty") << 0 << 5 << 0 << false << 0 << 1 << 0 << false << "0–0 of 0" << "columns";
        // Six items in pages of five give 2 pages. Only this first, full page of a multi-page list
        // is "featured"; five items with the equal flag, or the one-item second page, use
        // "columns".
        QTest::newRow("six by five, first") << 6 << 5 << 0 << false << 0 << 2 << 5 << true << "1–5 of 6" << "featured";
        QTest::newRow("six by five, second") << 6 << 5 << 1 << false << 1 << 2 << 1 << true << "6–6 of 6"
                                             << "columns";
        QTest::newRow("five, equal grid") << 5 << 5 << 0 << true << 0 << 1 << 5 << false << "1–5 of 5" << "columns";
        // Seven items in pages of two give ceil(7/2) = 4 pages. Asking for page 9 clamps to the
        // last index, 3, which holds item 7 alone.
        QTest::newRow("page past the end clamps") << 7 << 2 << 9 << false << 3 << 4 << 1 << true << "7–7 of 7"
                                                  << "columns";
        // A page size of one selects the "single" layout; page 1 of three shows the second item.
        QTest::newRow("single") << 3 << 1 << 1 << false << 1 << 3 << 1 << true << "2–2 of 3" << "single";
        QTest::newRow("four, fits") << 4 << 4 << 0 << false << 0 << 1 << 4 << false << "1–4 of 4" << "columns";
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, page);
        QFETCH(bool, equal);
        const GridPage view = gridPage(ids(count), size, page, equal);
        QTEST(view.page, "shownPage");
        QTEST(view.pageCount, "pages");
        QTEST(int(view.ids.size()), "shown");
        QTEST(view.pagerShown, "pager");
        QTEST(view.pagerText, "text");
        QTEST(view.layout, "layout");
    }

    void savedTabs_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("tabs");
        // Duplicates collapse with the first-seen order kept.
        QTest::newRow("list") << R"(["a","b"])" << QStringList{"a", "b"};
        QTest::newRow("duplicates") << R"(["a","a","b"])" << QStringList{"a", "b"};
        QTest::newRow("missing") << "" << QStringList{};
        // Every malformed input gives an empty list, not a partial one: "not text" drops "a" too
        // because of the 2.
        QTest::newRow("not json") << "a,b" << QStringList{};
        QTest::newRow("not a list") << R"({"a":1})" << QStringList{};
        QTest::newRow("not text") << R"(["a",2])" << QStringList{};
    }
    void savedTabs()
    {
        QFETCH(QString, saved);
        QTEST(parseOpenTabs(saved), "tabs");
        // Whatever serialiseOpenTabs writes must read back unchanged.
        QCOMPARE(parseOpenTabs(serialiseOpenTabs({"x", "y"})), (QStringList{"x", "y"}));
    }

    // The section over the real store and demo estate: connected first, tabs saved at once, a tab of a
    // deleted workstation dropped when the tabs open, and the first tab taking over from a closed one.
    // A new page is applied by key: every tile that stays keeps its row object (a persistent index
    // follows it), and no reset, no remove-and-insert of a staying tile happens.
    void tilesAreKeyed_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");

        // The featured page of five: "c" connects and moves to the front, "e" drops off the page.
        QTest::newRow("connect") << QStringList{"a", "b", "d", "e", "f"} << QStringList{"a", "b", "c", "d", "e"}
                                 << "featured" << 1 << 1;
        // "b" disconnects and leaves the featured five, and "f" moves up to fill the place: one
        // removal and one insertion.
        QTest::newRow("disconnect") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "c", "d", "e", "f"}
                                    << "featured" << 1 << 1;
        // A tile added in the middle is one insertion; "a" and "b" stay as they are.
        QTest::newRow("insert") << QStringList{"a", "b"} << QStringList{"a", "n", "b"} << "columns" << 0 << 1;
        // A pure reorder must cause no removal and no insertion, so the kept indexes can follow
        // each tile to its new row.
        QTest::newRow("reorder") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "b", "a", "c"} << "columns" << 0
                                 << 0;
        QTest::newRow("featured split moves") << QStringList{"a", "b", "c", "d", "e"}
                                              << QStringList{"c", "a", "b", "d", "e"} << "featured" << 0 << 0;
        // Emptying the page is counted as two rowsRemoved signals, one per leaving tile, and no
        // reset.
        QTest::newRow("page emptied") << QStringList{"a", "b"} << QStringList{} << "columns" << 2 << 0;
    }

    void tilesAreKeyed()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, layout);
        LiveTileModel model;
        // Checks the model's consistency on every change and reports any breach as a QtTest
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The third argument is the per-row figure that the column checks below divide by.
        model.apply(before, layout, 3);
        // Persistent indexes taken after the first page, keyed by id, are how the test sees
        // whether a tile kept its row object.
        QHash<QString, QPersistentModelIndex> kept;
        for (int row = 0; row < model.rowCount(); ++row)
            kept.insert(model.ids().at(row), QPersistentModelIndex(model.index(row)));

        // The spies are connected only now, so they count just the second apply.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.apply(after, layout, 3);
        QCOMPARE(model.ids(), after);
        QTEST(int(removed.count()), "removed");
        QTEST(int(inserted.count()), "inserted");
        QCOMPARE(reset.count(), 0);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            // A tile that left the page must leave its persistent index invalid.
            if (!after.contains(it.key())) {
                QVERIFY(!it.value().isValid());
                continue;
            }
            QVERIFY2(it.value().isValid(), qPrintable(it.key()));
            QCOMPARE(it.value().data(LiveTileModel::VmIdRole).toString(), it.key());
            // The index's row equals the tile's place in the new page only if the row was moved
            // rather than dropped and re-added.
            QCOMPARE(it.value().row(), after.indexOf(it.key()));
        }
        // Each tile's place follows its row.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            if (layout == QLatin1String("featured")) {
                // Featured: the first two tiles are large, span 3, and sit on row 0; the rest span
                // 2 on row 1.
                QCOMPARE(index.data(LiveTileModel::LargeRole).toBool(), row < 2);
                QCOMPARE(index.data(LiveTileModel::ColumnSpanRole).toInt(), row < 2 ? 3 : 2);
                QCOMPARE(index.data(LiveTileModel::RowRole).toInt(), row < 2 ? 0 : 1);
            } else {
                // Columns: row 4 with three per row lands on row 1, column 1.
                QCOMPARE(index.data(LiveTileModel::RowRole).toInt(), row / 3);
                QCOMPARE(index.data(LiveTileModel::ColumnRole).toInt(), row % 3);
            }
        }
    }

    void sectionOverTheEstate()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        WorkstationStore store(api.get());
        store.start();
        QTRY_VERIFY(store.loaded());
        QTemporaryDir dir;
        LocalSettings settings(dir.filePath(QStringLiteral("settings.ini")));

        QString deleted;
        QStringList connected;
        // Collects the connected ids in store order and picks the first non-connected "KT-IT-01"
        // record as the one to delete later.
        for (int row = 0; row < store.count(); ++row) {
            const auto record = store.recordAt(row);
            if (record->status == workstations::WorkstationStatus::Connected)
                connected << record->id;
            else if (deleted.isEmpty() && record->vm == QLatin1String("KT-IT-01"))
                deleted = record->id;
        }
        // The deleted id sits between two connected ones, so the test can see that it is dropped
        // while the order of the others is kept.
        settings.setValue(LocalSettings::LiveOpenTabs, serialiseOpenTabs({connected.at(1), deleted, connected.at(0)}));

        LiveMonitoringModel model;
        model.setSettings(&settings);
        model.setStore(&store);
        QCOMPARE(model.workstationCount(), store.count());
        // Connected-first ordering puts the first five connected ids on the featured first page.
        QCOMPARE(model.pageIds(), connected.mid(0, 5));
        QCOMPARE(model.layout(), QStringLiteral("featured"));
        // With pages of four, the second page covers items 5 to 8 of the whole store.
        model.setPageSize(4);
        model.nextPage();
        QCOMPARE(model.pagerText(), QStringLiteral("5–8 of %1").arg(store.count()));

        // The workstation is deleted before the tabs view is opened.
        QVERIFY(QCoro::waitFor(store.deleteWorkstation(deleted)) == std::nullopt);
        store.reload();
        QTRY_VERIFY(store.rowOf(deleted) < 0);
        // The section reorders once the store's burst of changes is over.
        QTRY_COMPARE(model.workstationCount(), store.count());
        QVERIFY(!model.pageIds().contains(deleted));
        // The saved tabs are read when the tabs mode opens; by then the deleted id is gone, and
        // the first remaining saved tab becomes active.
        model.setMode(QStringLiteral("tabs"));
        QCOMPARE(model.openTabs(), (QStringList{connected.at(1), connected.at(0)}));
        QCOMPARE(model.activeTab(), connected.at(1));
        // The setting is rewritten at once to the pruned list.
        QCOMPARE(parseOpenTabs(settings.value(LocalSettings::LiveOpenTabs)), model.openTabs());

        model.openTab(connected.at(2));
        QCOMPARE(model.activeTab(), connected.at(2));
        // An opened tab must not also be listed as closed.
        QVERIFY(!model.closedIds().contains(connected.at(2)));
        model.closeTab(connected.at(2));
        QCOMPARE(model.activeTab(), connected.at(1)); // the first remaining tab
        model.closeTab(connected.at(1));
        model.closeTab(connected.at(0));
        QVERIFY(model.openTabs().isEmpty());
        QCOMPARE(model.activeTab(), QString());
        // Closing every tab saves an empty JSON list, not an empty string.
        QCOMPARE(settings.value(LocalSettings::LiveOpenTabs), QStringLiteral("[]"));
    }
};

QTEST_GUILESS_MAIN(LiveGridTest)
#include "tst_livegrid.moc"
