/*
 * Checks the workstation picker model in two ways. labelFor turns a record into text through a
 * brace pattern, and a picker attached to a WorkstationStore filled from a fake estate filters by
 * that label. The store test also adds a workstation and reloads, expecting the picker to follow.
 * A model tester watches every change the picker makes for item-model consistency.
 */
#include "console/workstations/workstationpickermodel.h"
#include "console/workstations/workstationstore.h"
#include "tests/workstations/fakeestate.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using korvane::test::FakeEstate;

class WorkstationPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a pattern with the label expected for the record built in the test. An empty
    // pattern stands for DefaultPattern.
    void labelsFollowTheCallersPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("label");
        QTest::newRow("default") << QString() << QStringLiteral("Ada Byron · WS-7");
        QTest::newRow("name with employee") << QStringLiteral("{name} ({employee})")
                                            << QStringLiteral("WS-7 (Ada Byron)");
        QTest::newRow("code and department") << QStringLiteral("{code} — {dept}")
                                             << QStringLiteral("VM-0007 — Finance");
        // An unknown placeholder stays exactly as written, while known ones beside it are still
        // replaced, so {id} becomes vm-7.
        QTest::newRow("unknown placeholder kept") << QStringLiteral("{nope} {id}")
                                                  << QStringLiteral("{nope} vm-7");
        // A brace that never closes is kept as literal text rather than treated as a placeholder.
        QTest::newRow("unclosed brace") << QStringLiteral("{employee") << QStringLiteral("{employee");
    }

    void labelsFollowTheCallersPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, label);
        workstations::WorkstationRecord record;
        record.id = QStringLiteral("vm-7");
        record.vm = QStringLiteral("WS-7");
        record.vmId = QStringLiteral("VM-0007");
        record.employee = QStringLiteral("Ada Byron");
        record.dept = QStringLiteral("Finance");
        // An empty row pattern selects DefaultPattern, which for this record puts the employee
        // before the name.
        QCOMPARE(WorkstationPickerModel::labelFor(record, pattern.isEmpty() ? WorkstationPickerModel::DefaultPattern
                                                                            : pattern),
                 label);
    }

    void filtersTheStoreByLabelAndFollowsIt()
    {
        QObject owner;
        FakeEstate estate;
        estate.fill(300);
        // The client is parented to owner, which deletes it when the test function returns.
        auto *api = new ApiClient(*ServerSettings::fromUrl(estate.base()).settings, nullptr, nullptr, &owner);
        api->setAccessToken(QStringLiteral("admin-token"));
        WorkstationStore store(api);
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.reload();
        QVERIFY(applied.wait(5000));

        WorkstationPickerModel picker;
        // Attached before the pattern and store are set, so every reset and row change that
        // follows is checked.
        QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
        picker.setLabelPattern(QStringLiteral("{name} ({employee})"));
        picker.setStore(&store);
        // With no filter text set, all 300 fake workstations are listed.
        QCOMPARE(picker.count(), 300);

        // Case-insensitive, on the label only (the operating system is not in it).
        picker.setFilterText(QStringLiteral("  employee 12"));
        QStringList labels;
        for (int row = 0; row < picker.rowCount(); ++row)
            labels.append(picker.data(picker.index(row, 0), WorkstationPickerModel::LabelRole).toString());
        QCOMPARE(labels.size(), 11); // 12, 120..129
        QCOMPARE(labels.first(), QStringLiteral("WS-12 (Employee 12)"));
        QCOMPARE(picker.idAt(0), QStringLiteral("vm-12"));
        // The fake records' operating system would contain this word, but it is not part of the
        // label, so nothing is left.
        picker.setFilterText(QStringLiteral("windows"));
        QCOMPARE(picker.count(), 0);

        // The chooser follows the store: a workstation that joins shows when it matches.
        picker.setFilterText(QStringLiteral("WS-301"));
        QCOMPARE(picker.count(), 0);
        // The new workstation is added to the fake estate only. The picker sees it after the store
        // reloads and emits estateApplied again.
        estate.vms.append(FakeEstate::vm(301));
        QSignalSpy reapplied(&store, &WorkstationStore::estateApplied);
        store.reload();
        QVERIFY(reapplied.wait(5000));
        QCOMPARE(picker.count(), 1);
        QCOMPARE(picker.labelOf(QStringLiteral("vm-301")), QStringLiteral("WS-301 (Employee 301)"));
        // An id that the store does not hold gives an empty label.
        QCOMPARE(picker.labelOf(QStringLiteral("unknown")), QString());
    }
};

QTEST_GUILESS_MAIN(WorkstationPickerTest)
#include "tst_workstation_picker.moc"
