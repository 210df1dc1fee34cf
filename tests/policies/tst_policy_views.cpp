// The Policies and Settings sections, the policy tab and the guard panel offscreen against the demo
// server. Any QML warning fails.

#include "console/access/capabilityset.h"
#include "console/access/sectionaccess.h"
#include "console/core/localsettings.h"
#include "console/policies/guardpanelmodel.h"
#include "console/policies/monitoringpolicyeditor.h"
#include "console/policies/privacycontrols.h"
#include "console/policies/softwarereleases.h"
#include "console/policies/webfiltereditor.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/policies/policiesarea.h"
#include "tests/integration/demofixture.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)

using namespace korvane;
using namespace korvane::policies;

namespace {

// Page owns everything one test needs, and its members are built in declaration order: the
// temporary dir exists before the settings file is placed in it, and the theme, client and call
// log are built after what they read. Destruction runs in reverse, so root is deleted before the
// window and the engine.
struct Page {
    test::DemoFixture demo;
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    std::unique_ptr<ApiClient> api = demo.client();
    // Counts the requests made through api by path, so a test can check that an action sent
    // nothing new.
    test::CallLog calls{*api};
    std::unique_ptr<WorkstationStore> store;
    SectionAccess access;
    CapabilitySet capabilities;
    QQmlEngine engine;
    QQuickWindow window;
    // Holds the object built by open(); it stays empty until open() succeeds.
    std::unique_ptr<QQuickItem> root;
    QString errors;

    // The theme is installed as the global instance before any QML is loaded, so pages that read
    // it find this test's settings.
    Page() { Theme::setInstance(&theme); }

    demo::policies::PoliciesArea &area() { return *demo.server->area<demo::policies::PoliciesArea>(); }
    // Returns the id of the i-th seeded workstation in the demo server's estate, so tests can
    // address a workstation by position.
    QString vm(int i) const { return demo.server->estate().at(i).id; }

    // Signs in first and wires access, capabilities and a new store only after that succeeds. The
    // spy is attached before reload() so an early estateApplied is not missed, and the wait gives
    // up after ten seconds.
    bool signIn(const demo::SeededLogin &login)
    {
        if (!test::DemoFixture::signIn(*api, login))
            return false;
        access.setApi(api.get());
        capabilities.setApi(api.get());
        store = std::make_unique<WorkstationStore>(api.get());
        QSignalSpy applied(store.get(), &WorkstationStore::estateApplied);
        store->reload();
        return applied.wait(10000);
    }

    // Takes properties by value, so inserting api, width and height never alters the caller's map.
    // On failure it stores the component's error text in errors and returns false.
    bool open(const QString &file, QVariantMap properties)
    {
        // Modules are packaged as resources, so the engine looks for imports under qrc:/.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/Policies/%1").arg(file)));
        properties.insert(QStringLiteral("api"), QVariant::fromValue(api.get()));
        properties.insert(QStringLiteral("width"), 1200);
        properties.insert(QStringLiteral("height"), 900);
        // A component that is not ready has either errors or a pending load; both are reported as
        // a failure here.
        if (!component.isReady()) {
            errors = component.errorString();
            return false;
        }
        // Initial properties are set before the object completes, so bindings already see api and
        // the section objects on first evaluation.
        QObject *created = component.createWithInitialProperties(properties);
        if (!created) {
            errors = component.errorString();
            return false;
        }
        root.reset(qobject_cast<QQuickItem *>(created));
        // Parenting into the window's content item puts the page in a shown scene, so isVisible()
        // and layout-driven properties reflect what a user would see.
        root->setParentItem(window.contentItem());
        window.resize(1200, 900);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Supplies the store, access and capabilities that section pages expect. The const_casts are
    // needed only because this method is const while QVariant stores non-const pointers.
    QVariantMap section() const
    {
        return {{"store", QVariant::fromValue(store.get())},
                {"access", QVariant::fromValue(const_cast<SectionAccess *>(&access))},
                {"capabilities", QVariant::fromValue(const_cast<CapabilitySet *>(&capabilities))}};
    }

    // find() walks the QObject tree, so it reaches non-visual models such as editors, while item()
    // walks only visual child items.
    template <typename T = QObject> T *find(const QString &name) const { return root->findChild<T *>(name); }
    QQuickItem *item(const QString &name) const { return itemNamed(root.get(), name); }

    // Depth-first, pre-order search: a direct child is checked before its descendants, and the
    // first match wins. Returns nullptr when nothing matches, including when from has no children.
    static QQuickItem *itemNamed(QQuickItem *from, const QString &name)
    {
        const auto children = from->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = itemNamed(child, name))
                return found;
        }
        return nullptr;
    }
    // Searches the QObject tree for any object with this name, because a dialog is not a
    // QQuickItem and itemNamed cannot return it; with several matches the first found is used.
    QObject *popupNamed(const QString &name) const
    {
        const auto all = root->findChildren<QObject *>(name);
        return all.isEmpty() ? nullptr : all.first();
    }
};

// Emits the button's clicked signal directly instead of simulating a mouse press, so position and
// overlapping items do not matter.
void click(QQuickItem *button)
{
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

} // namespace

class PolicyViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once before any QML is loaded, because the style must be chosen before the first control
    // is created.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    // Re-armed before each test, so any warning at all, including a QML one, fails that test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Rejecting the maintenance confirmation must leave the edit unsaved and send no request.
    // Accepting it afterwards saves, and the server reports version 1.
    void declinedMaintenanceConfirmationSendsNothing()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY(page.open(QStringLiteral("PoliciesSection.qml"), page.section()));
        auto *editor = page.find<MonitoringPolicyEditor>(QStringLiteral("sectionEditor"));
        QVERIFY(editor);
        QTRY_VERIFY(editor->loaded());
        QVERIFY(page.item(QStringLiteral("subtitle"))->property("text").toString().contains(
            QStringLiteral("Not yet customised — showing built-in defaults.")));
        editor->setToggle(MaintenanceKey, true);
        QVERIFY(editor->needsConfirmation());
        QVERIFY(page.item(QStringLiteral("maintenanceBanner"))->isVisible());
        // Counted just before the save click, so only requests caused by the click and the dialog
        // can change the total.
        const int before = page.calls.count(QStringLiteral("/api/monitoring-policies/global"));
        click(page.item(QStringLiteral("saveButton")));
        QObject *dialog = page.popupNamed(QStringLiteral("maintenanceConfirmation"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Gives a late request time to show up before the count is compared.
        QTest::qWait(100);
        QCOMPARE(page.calls.count(QStringLiteral("/api/monitoring-policies/global")), before);
        QVERIFY(editor->dirty());

        // Confirming saves, and the subtitle names the new version.
        click(page.item(QStringLiteral("saveButton")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(dialog, "confirm"));
        QTRY_VERIFY(editor->saved());
        QVERIFY(page.item(QStringLiteral("subtitle"))->property("text").toString().contains(QStringLiteral(" Version 1 · updated ")));
    }

    // An administrator opens one workstation's policy, which at first follows the shared one. Its
    // first save creates an override, and the banner and button text then change to match.
    void workstationScopeFlipsItsBannerAfterTheFirstSave()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.administrator));
        QVERIFY(page.open(QStringLiteral("PoliciesSection.qml"), page.section()));
        auto *editor = page.find<MonitoringPolicyEditor>(QStringLiteral("sectionEditor"));
        QTRY_VERIFY(editor->loaded());
        // Changing the workstation triggers a reload, hence the second wait for loaded().
        editor->setWorkstationId(page.vm(4));
        QTRY_VERIFY(editor->loaded());
        QQuickItem *banner = page.item(QStringLiteral("scopeBanner"));
        QVERIFY(banner->property("lead").toString().startsWith(QStringLiteral("This employee is following")));
        QCOMPARE(page.item(QStringLiteral("saveButton"))->property("text").toString(), QStringLiteral("Create override"));
        editor->setToggle(QStringLiteral("aiDailyReport"), false);
        click(page.item(QStringLiteral("saveButton")));
        QTRY_VERIFY(editor->saved());
        QCOMPARE(banner->property("lead").toString(), QStringLiteral("This employee has their own policy."));
        QCOMPARE(page.item(QStringLiteral("saveButton"))->property("text").toString(), QStringLiteral("Save changes"));
    }

    // A monitor opens the tab with editable false. Save and reset are hidden, toggles are
    // disabled, and a note explains why.
    void policyTabWithoutAManagingRoleIsReadOnly()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.monitor));
        QVERIFY(page.open(QStringLiteral("PolicyTab.qml"), {{"workstationId", page.vm(1)}, {"editable", false}}));
        auto *editor = page.find<MonitoringPolicyEditor>(QStringLiteral("policyEditor"));
        QTRY_VERIFY(editor->loaded());
        QVERIFY(!page.item(QStringLiteral("saveButton"))->isVisible());
        QVERIFY(!page.item(QStringLiteral("resetButton"))->isVisible());
        QVERIFY(page.item(QStringLiteral("readOnlyNote"))->isVisible());
        QQuickItem *toggle = page.item(QStringLiteral("toggle_audio"));
        QVERIFY(toggle && !toggle->isEnabled());
        QCOMPARE(page.item(QStringLiteral("policyBanner"))->property("lead").toString(), QStringLiteral("This VM has its own policy."));
    }

    void settingsSectionShowsItsCards()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY2(page.open(QStringLiteral("SettingsSection.qml"), page.section()), qPrintable(page.errors));
        auto *releases = page.find<ReleaseListModel>(QStringLiteral("releaseList"));
        QVERIFY(releases);
        // The tester checks the model's invariants on every change it emits for as long as it
        // lives.
        QAbstractItemModelTester tester(releases);
        QTRY_VERIFY(releases->loaded());
        QCOMPARE(releases->count(), 4);
        auto *privacy = page.find<PrivacyControlsModel>(QStringLiteral("privacyControls"));
        QAbstractItemModelTester privacyTester(privacy);
        QTRY_COMPARE(privacy->enabledCount(), 3); // notice, screen recording and chat in the seeded policy

        // The release form stops at its first failing check and sends nothing.
        click(page.item(QStringLiteral("publishReleaseButton")));
        page.item(QStringLiteral("releaseVersion"))->setProperty("text", QStringLiteral("2.0.0"));
        // One character short of the 64 the hash check requires, so the form must stop there.
        page.item(QStringLiteral("releaseHash"))->setProperty("text", QString(63, QLatin1Char('a')));
        page.item(QStringLiteral("releaseSignature"))->setProperty("text", QStringLiteral("sig"));
        page.item(QStringLiteral("releaseUrl"))->setProperty("text", QStringLiteral("https://releases.example/a.msi"));
        // Counted after the fields are filled, so only the publish click can add a request.
        const int posts = page.calls.count(QStringLiteral("/api/software-releases"));
        click(page.item(QStringLiteral("publishButton")));
        QCOMPARE(page.item(QStringLiteral("releaseFormError"))->property("text").toString(),
                 QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters."));
        QTest::qWait(50);
        QCOMPARE(page.calls.count(QStringLiteral("/api/software-releases")), posts);
        // Uppercase hex of the right length passes, and the hash is sent exactly as typed.
        page.item(QStringLiteral("releaseHash"))->setProperty("text", QString(64, QLatin1Char('A')));
        click(page.item(QStringLiteral("publishButton")));
        QTRY_COMPARE(releases->count(), 5);
        // The newly published release is expected first in the server's list.
        QCOMPARE(page.area().settings().releases().first().hash, QString(64, QLatin1Char('A')));
        QVERIFY(!page.item(QStringLiteral("releaseForm"))->isVisible());
    }

    void filterFindingsKeepTheirRowsAsTheListIsEdited()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY2(page.open(QStringLiteral("PoliciesSection.qml"), page.section()), qPrintable(page.errors));
        auto *filter = page.find<WebFilterEditor>(QStringLiteral("filterEditor"));
        QVERIFY(filter);
        QTRY_VERIFY(filter->loaded());
        QAbstractItemModelTester tester(filter->blockedFindings(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        // A long list with a mistake every twenty lines: a hundred findings, only those near the screen are made.
        QStringList lines;
        // Every twentieth line, i = 0, 20, …, 1980, contains a space, giving 100 bad entries among
        // 2000 lines.
        for (int i = 0; i < 2000; ++i)
            lines << (i % 20 == 0 ? QStringLiteral("bad entry %1").arg(i) : QStringLiteral("site%1.example.org").arg(i));
        filter->setText(QStringLiteral("blockedDomains"), lines.join(QLatin1Char('\n')));
        QQuickItem *editor = page.item(QStringLiteral("blockedDomains"));
        QVERIFY(editor);
        QQuickItem *list = Page::itemNamed(editor, QStringLiteral("findings"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 100);
        // Collects the delegates the list has actually made and shown, recognised by their
        // findingText property.
        const auto rows = [list] {
            QList<QQuickItem *> shown;
            const auto children = list->property("contentItem").value<QQuickItem *>()->childItems();
            for (QQuickItem *child : children) {
                if (child->isVisible() && child->property("findingText").isValid())
                    shown << child;
            }
            return shown;
        };
        QTRY_VERIFY(!rows().isEmpty());
        // The list builds delegates only near the visible area, so far fewer than 100 rows exist.
        QVERIFY2(rows().size() < 50, "rows far off screen are not made");
        QCOMPARE(rows().first()->property("text").toString(), QStringLiteral("bad entry 0 — contains a space — one domain per line"));
        // QPointer becomes null if a row is destroyed, so a re-created row fails the check below
        // instead of leaving a dangling pointer.
        QList<QPointer<QQuickItem>> before;
        for (QQuickItem *row : rows())
            before << row;

        // One more line with a typo: a warning after the errors; the rows on screen stay as they are.
        filter->setText(QStringLiteral("blockedDomains"), lines.join(QLatin1Char('\n')) + QStringLiteral("\nfaceboook.com"));
        // The typo adds a warning after the 100 errors, making 101 findings.
        QTRY_COMPARE(list->property("count").toInt(), 101);
        QCOMPARE(filter->blockedFindings()->findings().last().message, QStringLiteral("did you mean facebook.com?"));
        for (const QPointer<QQuickItem> &row : std::as_const(before))
            QVERIFY2(row && rows().contains(row.data()), "an edit re-created a finding's row");
        QVERIFY(!page.item(QStringLiteral("saveFilterButton"))->isEnabled()); // errors block saving
    }

    // An administrator opens the guard panel for the first seeded workstation. It must list two
    // accounts, and an invalid blocked-domain entry must disable saving.
    void guardPanelShowsTheAccounts()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.administrator));
        QVERIFY(page.open(QStringLiteral("GuardPanel.qml"), {{"workstationId", page.vm(0)}, {"editable", true}}));
        auto *guard = page.find<GuardPanelModel>(QStringLiteral("guardModel"));
        QTRY_VERIFY(guard->loaded());
        QTRY_COMPARE(page.item(QStringLiteral("accountCount"))->property("text").toString(), QStringLiteral("2 accounts"));
        // "bad entry" contains a space, which the domain check rejects, so the save button turns
        // off.
        guard->setText(QStringLiteral("blockedDomains"), QStringLiteral("bad entry"));
        QVERIFY(!page.item(QStringLiteral("saveGuardButton"))->isEnabled());
    }
};

QTEST_MAIN(PolicyViews)
#include "tst_policy_views.moc"
