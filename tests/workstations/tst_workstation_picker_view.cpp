/*
 * Exercises the picker as a user would, through PickerHost.qml loaded in a QQuickView around a
 * store of ten thousand fake workstations. The test opens the picker with its clicked signal and
 * waits for the search field to take focus. It types with key clicks, moves and confirms with the
 * arrow and Return keys, and reads the chosen id and label back from the host's properties.
 */
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "fakeestate.h"

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)

using namespace korvane;
using korvane::test::FakeEstate;

namespace {
// Sends each character as one key click to the window, which passes it to the focused item. Each
// character is converted to Latin-1 first.
void type(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
} // namespace

class WorkstationPickerViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The theme is a member and is installed once, so it stays alive for every test function
        // in the run.
        Theme::setInstance(&m_theme);
    }
    // The catch-all pattern makes any warning during the next test function fail it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void typingArrowsAndEnterChooseAWorkstation()
    {
        QObject owner;
        FakeEstate estate;
        estate.fill(10000);
        auto *api = new ApiClient(*ServerSettings::fromUrl(estate.base()).settings, nullptr, nullptr, &owner);
        WorkstationStore store(api);
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.reload();
        // The wait is longer than in the other tests because ten thousand records are loaded.
        QVERIFY(applied.wait(20000));
        QCOMPARE(store.count(), 10000);

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Set before setSource, so the root sees the store as soon as it is created.
        view.setInitialProperties({{"store", QVariant::fromValue(&store)}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KORVANE_TEST_SOURCE_DIR "/PickerHost.qml")));
        // Any status other than Ready means the host QML failed to load, and nothing below could
        // run.
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject *picker = view.rootObject()->findChild<QObject *>(QStringLiteral("picker"));
        QVERIFY(picker);
        QCOMPARE(picker->property("text").toString(), QStringLiteral("Choose a workstation"));

        // Opens with ten thousand rows without building them all.
        QMetaObject::invokeMethod(picker, "clicked");
        // Typing only reaches the search field once the popup's text field holds focus, so the
        // test waits for that first.
        QTRY_VERIFY(QGuiApplication::focusObject() &&
                    QGuiApplication::focusObject()->inherits("QQuickTextField"));
        type(&view, QStringLiteral("employee 99"));
        // 99, 990-999, 9900-9999: the second match is "WS-990".
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE(view.rootObject()->property("chosenId").toString(), QStringLiteral("vm-990"));
        QCOMPARE(view.rootObject()->property("chosenLabel").toString(), QStringLiteral("WS-990 (Employee 990)"));
        QCOMPARE(picker->property("text").toString(), QStringLiteral("WS-990 (Employee 990)"));

        // Escape closes without choosing.
        QMetaObject::invokeMethod(picker, "clicked");
        QTRY_VERIFY(QGuiApplication::focusObject() &&
                    QGuiApplication::focusObject()->inherits("QQuickTextField"));
        type(&view, QStringLiteral("WS-1"));
        // Escape closes the popup before any row is chosen.
        QTest::keyClick(&view, Qt::Key_Escape);
        // A short pause lets any late choice arrive before the check that the earlier choice still
        // stands.
        QTest::qWait(50);
        QCOMPARE(view.rootObject()->property("chosenId").toString(), QStringLiteral("vm-990"));
    }

private:
    // Built without a settings object.
    Theme m_theme{nullptr, false};
};

QTEST_MAIN(WorkstationPickerViewTest)
#include "tst_workstation_picker_view.moc"
