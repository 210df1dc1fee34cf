// The policy view-models against the demo server, signed in with the roles that matter.

#include "console/policies/approvedaccountsmodel.h"
#include "console/policies/guardpanelmodel.h"
#include "console/policies/monitoringpolicyeditor.h"
#include "console/policies/operationalsettingsmodel.h"
#include "console/policies/orgtokenbox.h"
#include "console/retention/retention.h"
#include "console/policies/webfiltereditor.h"
#include "console/ui/formats.h"
#include "demo/audittrail.h"
#include "demo/media/mediastore.h"
#include "demo/policies/policiesarea.h"
#include "tests/integration/demofixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::policies;
using namespace korvane::retention;
using demo::policies::PoliciesArea;

namespace {

// Each test builds its own demo server, one API client on it and a call log around that client.
// Members start in declaration order, which matters here: api is made from demo, and calls wraps
// *api.
struct Session {
    test::DemoFixture demo;
    std::unique_ptr<ApiClient> api = demo.client();
    test::CallLog calls{*api};

    // who picks the seeded login from the demo settings, and a null pointer means the super
    // administrator. A failed sign-in stops the whole run through qFatal instead of failing only
    // the current test.
    explicit Session(const demo::SeededLogin &(*who)(const demo::DemoSettings &) = nullptr)
    {
        const demo::SeededLogin login = who ? who(demo.settings) : demo.settings.superAdministrator;
        if (!test::DemoFixture::signIn(*api, login))
            qFatal("sign-in failed");
    }
    // Reaches the server's policies area directly, so tests can read or change server-side state
    // without going through the API.
    PoliciesArea &area() { return *demo.server->area<PoliciesArea>(); }
    // Id of the workstation at position i in the demo estate, in the order it was seeded.
    QString vm(int i) const { return demo.server->estate().at(i).id; }
    // Blocks on the request with QCoro::waitFor, so a test can read a raw response synchronously
    // without going through any view-model.
    ApiResponse get(const QString &path) { return QCoro::waitFor(api->apiRequest(path)); }
};

// Has the shape Session's who parameter expects; a lambda with no captures works too, as
// readOnlyMonitorCannotSave shows.
const demo::SeededLogin &administrator(const demo::DemoSettings &s) { return s.administrator; }

// Waits up to 10 seconds for loading to finish and then also requires loaded(). A load that ends
// in an error returns false, and so does a timeout.
template <typename T> bool loaded(T &model)
{
    return QTest::qWaitFor([&] { return !model.loading(); }, 10000) && model.loaded();
}

// A workstation that follows the global monitoring policy.
int followingWorkstation(Session &s)
{
    // The scan starts at index 2, which skips the two workstations these tests use for seeded
    // state: index 1 has its own policy and index 0 has overrides. It returns the first later
    // workstation with no own monitoring policy, or -1 if there is none.
    for (int i = 2; i < s.demo.server->estate().size(); ++i) {
        if (!s.area().monitoring().own(s.vm(i)))
            return i;
    }
    return -1;
}

} // namespace

// Each slot signs in to a fresh demo server, drives one policy view-model through load, edit and
// save, and then checks the model and the server-side state.
class PolicyDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Flipping nightRecording makes the save a real change. The save should then raise the version
    // by exactly one, clear dirty, reach the server's global toggles and be recorded as a
    // ConfigurationChanged audit event.
    void globalSaveRaisesTheVersionAndIsAudited()
    {
        Session s;
        MonitoringPolicyEditor editor;
        editor.setApi(s.api.get());
        // Called after the properties are set, the way QML calls it once an object is complete.
        // The load is awaited right after this call.
        editor.componentComplete();
        QVERIFY(loaded(editor));
        const int before = editor.version();
        const bool night = editor.toggles().value(QStringLiteral("nightRecording")).toBool();
        editor.setToggle(QStringLiteral("nightRecording"), !night);
        QVERIFY(editor.dirty());
        editor.save();
        QTRY_VERIFY(editor.saved());
        QCOMPARE(editor.version(), before + 1);
        QVERIFY(!editor.dirty());
        QCOMPARE(s.area().monitoring().global().toggles.value(QStringLiteral("nightRecording")), !night);
        // The test reads first() of the audit list as the event written by this save.
        QCOMPARE(s.demo.server->audit().events().first().type, QStringLiteral("ConfigurationChanged"));
    }

    // A workstation that follows the global policy opens with no own policy and shows the global
    // version. Saving it creates its own policy.
    void followingWorkstationCreatesItsOwnPolicyWithVersionZero()
    {
        Session s;
        const int index = followingWorkstation(s);
        QVERIFY(index >= 0);
        MonitoringPolicyEditor editor;
        editor.setApi(s.api.get());
        editor.setWorkstationId(s.vm(index));
        editor.componentComplete();
        QVERIFY(loaded(editor));
        QVERIFY(!editor.ownPolicy());
        QCOMPARE(editor.version(), s.area().monitoring().global().version);
        editor.setToggle(QStringLiteral("chromeOnly"), !editor.toggles().value(QStringLiteral("chromeOnly")).toBool());
        editor.save();
        // The demo refuses any version but 0 for a workstation without its own policy.
        QTRY_VERIFY(editor.saved());
        QVERIFY(editor.ownPolicy());
        // The save went out as version 0 and came back as 1, so the new own policy starts its
        // count at 1.
        QCOMPARE(editor.version(), 1);
        QVERIFY(s.area().monitoring().own(s.vm(index)));
    }

    // Simulates a concurrent save from another administrator and expects the editor to report the
    // conflict without losing the user's unsaved toggles.
    void staleSaveShowsTheServersMessageAndKeepsTheEdits()
    {
        Session s;
        const QString id = s.vm(1); // seeded with its own policy
        MonitoringPolicyEditor editor;
        editor.setApi(s.api.get());
        editor.setWorkstationId(id);
        editor.componentComplete();
        QVERIFY(loaded(editor));
        QVERIFY(editor.ownPolicy());
        // Another administrator saves in between.
        s.area().monitoring().setOwn(id, s.area().monitoring().own(id)->toggles);
        editor.setToggle(QStringLiteral("twoWayChat"), !editor.toggles().value(QStringLiteral("twoWayChat")).toBool());
        const QVariantMap edited = editor.toggles();
        editor.save();
        // Waits for saving to end rather than for saved, because this save is expected to fail.
        QTRY_VERIFY(!editor.saving());
        QVERIFY(editor.saveError().contains(QStringLiteral("changed by someone else")));
        QVERIFY(!editor.saved());
        QVERIFY(editor.dirty());
        // The refused save leaves the edited toggles exactly as they were, so the user can try
        // again.
        QCOMPARE(editor.toggles(), edited);
    }

    // Switching maintenance mode on for a following workstation should add its id to the
    // maintenance endpoint. The endpoint's raw body is searched for the id bytes before and after
    // the save.
    void maintenanceModeReachesTheFramesList()
    {
        Session s;
        const int index = followingWorkstation(s);
        const QString id = s.vm(index);
        QVERIFY(!s.get(QStringLiteral("/api/monitoring-policies/maintenance")).body.contains(id.toUtf8()));
        MonitoringPolicyEditor editor;
        editor.setApi(s.api.get());
        editor.setWorkstationId(id);
        editor.componentComplete();
        QVERIFY(loaded(editor));
        editor.setToggle(MaintenanceKey, true);
        // Only checks that confirmation is flagged; save() still goes through here without a
        // separate confirm step.
        QVERIFY(editor.needsConfirmation()); // anti-tamper is on by default
        editor.save();
        QTRY_VERIFY(editor.saved());
        QVERIFY(s.get(QStringLiteral("/api/monitoring-policies/maintenance")).body.contains(id.toUtf8()));
    }

    // The monitor login is read-only. The server's refusal text reaches saveError unchanged, and
    // the edit stays dirty.
    void readOnlyMonitorCannotSave()
    {
        Session s([](const demo::DemoSettings &d) -> const demo::SeededLogin & { return d.monitor; });
        MonitoringPolicyEditor editor;
        editor.setApi(s.api.get());
        editor.componentComplete();
        QVERIFY(loaded(editor));
        editor.setToggle(QStringLiteral("audio"), !editor.toggles().value(QStringLiteral("audio")).toBool());
        editor.save();
        QTRY_VERIFY(!editor.saving());
        QCOMPARE(editor.saveError(), QStringLiteral("Your role can view monitoring policies but not change them."));
        QVERIFY(editor.dirty());
    }

    // The guard panel combines a workstation's monitoring switches with its web filter. Counting
    // calls per path shows which of the two saves actually ran.
    void guardSavesOnlyWhatChanged()
    {
        Session s(administrator); // holds ManageGitHubGuard
        const int index = followingWorkstation(s);
        const QString id = s.vm(index);
        const QString policyPut = QStringLiteral("/api/monitoring-policies/vm/") + id;
        const QString filterPath = QStringLiteral("/api/web-filter-policies/vm/") + id;
        GuardPanelModel guard;
        guard.setApi(s.api.get());
        guard.setWorkstationId(id);
        guard.componentComplete();
        QVERIFY(loaded(guard));
        // The filter path has one call after the load. The same path is counted again for the save
        // below, so its count goes from 1 to 2.
        QCOMPARE(s.calls.count(filterPath), 1);

        // A list only: the filter alone is saved.
        guard.setText(QStringLiteral("blockedDomains"), QStringLiteral("example.com, example.org"));
        // Only list text changed, so switchesChanged stays false and the monitoring policy must
        // not be sent.
        QVERIFY(guard.dirty() && !guard.switchesChanged());
        guard.save();
        QTRY_VERIFY(guard.saved());
        QCOMPARE(s.calls.count(policyPut), 0);
        QCOMPARE(s.calls.count(filterPath), 2);
        // The comma-separated text becomes two entries, in the order they were typed.
        QCOMPARE(s.area().filters().filterOf(id).blockedDomains,
                 (QStringList{QStringLiteral("example.com"), QStringLiteral("example.org")}));
        // Saving only the filter does not give the workstation its own monitoring policy.
        QVERIFY(!guard.ownPolicy());

        // Reordering is a change here.
        guard.setText(QStringLiteral("blockedDomains"), QStringLiteral("example.org\nexample.com"));
        QVERIFY(guard.dirty());
        // reset returns to the loaded values, which clears dirty.
        guard.reset();
        QVERIFY(!guard.dirty());

        // A switch only: the monitoring policy alone, with version 0, pinning an own policy.
        guard.setToggle(QStringLiteral("chromeOnly"), !guard.toggles().value(QStringLiteral("chromeOnly")).toBool());
        guard.save();
        QTRY_VERIFY(guard.saved());
        // Exactly one request went to the policy path, and the filter count stays at 2, so the
        // filter was not sent again.
        QCOMPARE(s.calls.count(policyPut), 1);
        QCOMPARE(s.calls.count(filterPath), 2);
        QVERIFY(guard.ownPolicy());
        // The other 13 switches went as loaded.
        const auto own = s.area().monitoring().own(id);
        QVERIFY(own);
        // Every key other than chromeOnly must equal the global value. The new own policy
        // therefore copies the switches the workstation was following.
        for (const QString &key : toggleKeys()) {
            if (key != QStringLiteral("chromeOnly"))
                QCOMPARE(own->toggles.value(key), s.area().monitoring().global().toggles.value(key));
        }
    }

    // The filter read fails while the rest of the panel loads. The panel must then report the
    // error and ignore every edit until a reload succeeds.
    void guardPanelWithOneFailedReadEditsNothing()
    {
        Session s(administrator);
        // The {} in the path matches any workstation id. The message body carries the text that
        // errorText is expected to show.
        s.demo.server->router().injectFault("GET", QStringLiteral("/api/web-filter-policies/vm/{}"),
                                            {500, demo::RouteFault::Body::Message, "Filter store offline."});
        GuardPanelModel guard;
        guard.setApi(s.api.get());
        guard.setWorkstationId(s.vm(2));
        guard.componentComplete();
        QTRY_VERIFY(!guard.loading());
        QVERIFY(!guard.loaded());
        QCOMPARE(guard.errorText(), QStringLiteral("Filter store offline."));
        guard.setToggle(QStringLiteral("chromeOnly"), true);
        guard.setText(QStringLiteral("blockedDomains"), QStringLiteral("a.com"));
        // Edits made on a panel that never loaded are dropped, so nothing becomes dirty or
        // saveable.
        QVERIFY(!guard.dirty() && !guard.canSave());
        guard.reload();
        // The reload succeeds, so the injected fault does not affect the second read.
        QTRY_VERIFY(guard.loaded());
    }

    // vm(6) is seeded with an older guard. The olderGuard flag is awaited separately after loaded,
    // because it can arrive after the main load.
    void approvedAccountsSaveWithWarnings()
    {
        Session s(administrator);
        const QString id = s.vm(6); // an older guard
        ApprovedAccountsModel accounts;
        accounts.setApi(s.api.get());
        accounts.setWorkstationId(id);
        accounts.componentComplete();
        QVERIFY(loaded(accounts));
        QTRY_VERIFY(accounts.olderGuard());
        // add returns an empty string on success. The pasted profile address is reduced to the
        // login new-dev, so typing new-dev next is a duplicate and returns the problem text
        // instead.
        QCOMPARE(accounts.add(QStringLiteral("https://github.com/New-Dev/")), QString());
        QCOMPARE(accounts.add(QStringLiteral("new-dev")), QStringLiteral("new-dev is already approved."));
        QVERIFY(accounts.dirty());
        accounts.save();
        QTRY_VERIFY(accounts.saved());
        QCOMPARE(accounts.logins(), QStringList{QStringLiteral("new-dev")});
        // The save succeeds but still carries warnings, which is expected when the workstation's
        // guard is older.
        QVERIFY(!accounts.warnings().isEmpty());
        QCOMPARE(s.area().filters().accountsOf(id).logins, QStringList{QStringLiteral("new-dev")});

        // A workstation without a guard status: no older-guard notice.
        ApprovedAccountsModel none;
        none.setApi(s.api.get());
        none.setWorkstationId(s.vm(7));
        none.componentComplete();
        QVERIFY(loaded(none));
        // The fixed wait gives a late guard-status answer time to arrive before its absence is
        // asserted.
        QTest::qWait(100);
        QVERIFY(!none.olderGuard());
    }

    // A set token must be accepted and confirmed once, but must never appear afterwards, either in
    // the filter read or in any audit event.
    void aSetTokenNeverComesBack()
    {
        Session s;
        const QString token = QStringLiteral("github_pat_demo_0123456789abcdef");
        OrgTokenBox box;
        box.setApi(s.api.get());
        box.setPolicyPath(QStringLiteral("/api/web-filter-policies/global"));
        QSignalSpy answered(&box, &OrgTokenBox::answered);
        QSignalSpy saved(&box, &OrgTokenBox::saved);
        // A token made only of spaces is refused at once: save returns false before any request is
        // sent.
        QVERIFY(!box.save(QStringLiteral("   ")));
        QVERIFY(box.save(token));
        // saved is awaited for up to 10 seconds. answered must have fired exactly once, with true
        // as its first argument.
        QVERIFY(saved.wait(10000));
        QCOMPARE(answered.size(), 1);
        QVERIFY(answered.first().first().toBool());
        QCOMPARE(box.runner()->noticeText(), QStringLiteral("Token saved."));
        const ApiResponse filter = s.get(QStringLiteral("/api/web-filter-policies/global"));
        // Matches the raw JSON text, so the check relies on the server writing no space after the
        // colon.
        QVERIFY(filter.body.contains("\"gitHubOrgTokenConfigured\":true"));
        QVERIFY(!filter.body.contains(token.toUtf8()));
        // Both the details and the summary of every audit event are searched for the token's text.
        for (const auto &event : s.demo.server->audit().events())
            QVERIFY(!QJsonDocument(event.details).toJson().contains(token.toUtf8()) && !event.summary.contains(token));
    }

    // The global filter compares lists as sets. Reordering and changing case is therefore no edit,
    // a malformed entry blocks saving, and a typo warning does not. A save also triggers one more
    // read of guard status.
    void globalFilterComparesAsSetsAndReReadsGuards()
    {
        Session s;
        WebFilterEditor filter;
        filter.setApi(s.api.get());
        filter.componentComplete();
        QVERIFY(loaded(filter));
        // Guard status loads separately from the filter. The seeded estate needs attention, which
        // this test depends on.
        QTRY_VERIFY(filter.guardsLoaded());
        QVERIFY(filter.guardAttention());
        const QString blocked = filter.texts().value(QStringLiteral("blockedDomains")).toString();
        QStringList lines = blocked.split(QLatin1Char('\n'));
        std::reverse(lines.begin(), lines.end());
        // Reverses the lines and upper-cases them: the same set, so the editor must not become
        // dirty.
        filter.setText(QStringLiteral("blockedDomains"), lines.join(QLatin1Char('\n')).toUpper());
        QVERIFY(!filter.dirty());
        filter.setText(QStringLiteral("blockedDomains"), blocked + QStringLiteral("\nbad entry"));
        QVERIFY(filter.dirty() && filter.hasDomainError() && !filter.canSave());
        filter.setText(QStringLiteral("blockedDomains"), blocked + QStringLiteral("\nyoutubee.com"));
        QVERIFY(filter.canSave()); // a warning does not block
        // The baseline is taken just before saving, so only the guard re-read after the save is
        // counted.
        const int guardReads = s.calls.count(QStringLiteral("/api/guard-status"));
        filter.save();
        QTRY_VERIFY(filter.saved());
        QVERIFY(s.area().filters().global().blockedDomains.contains(QStringLiteral("youtubee.com")));
        QTRY_COMPARE(s.calls.count(QStringLiteral("/api/guard-status")), guardReads + 1);
    }

    // Only the settings that differ from the server's values are sent. A value changed and then
    // set back does not count, and a blank number blocks saving until it is restored.
    void settingsSendOnlyChangedKeys()
    {
        Session s;
        OperationalSettingsModel settings;
        // The tester checks the model's consistency throughout the test, whenever rows or data
        // change.
        QAbstractItemModelTester tester(&settings);
        settings.setApi(s.api.get());
        settings.setSuperAdministrator(true);
        settings.componentComplete();
        QVERIFY(loaded(settings));
        // The server holds one key the model does not know, and that key gets no row.
        QCOMPARE(settings.rowCount(), 17); // the unknown key stays hidden
        const QString offline = s.area().settings().globalValue(QStringLiteral("Heartbeat.OfflineSeconds"));
        settings.setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral("300"));
        settings.setValue(QStringLiteral("Recording.PauseMinutes"), QStringLiteral("7"));
        // Setting PauseMinutes back to the server's global value takes it out of the changed set,
        // so only OfflineSeconds counts.
        settings.setValue(QStringLiteral("Recording.PauseMinutes"), s.area().settings().globalValue(QStringLiteral("Recording.PauseMinutes")));
        QCOMPARE(settings.changedCount(), 1);
        // A blank number blocks saving.
        settings.setValue(QStringLiteral("Heartbeat.DegradedSeconds"), QString());
        QVERIFY(settings.hasInvalid() && !settings.canSave());
        settings.setValue(QStringLiteral("Heartbeat.DegradedSeconds"), s.area().settings().globalValue(QStringLiteral("Heartbeat.DegradedSeconds")));
        QVERIFY(settings.canSave());
        settings.save();
        QTRY_VERIFY(settings.justSaved());
        QCOMPARE(settings.changedCount(), 0);
        QCOMPARE(s.area().settings().globalValue(QStringLiteral("Heartbeat.OfflineSeconds")), QStringLiteral("300"));
        // Ensures the seeded value was not already 300; otherwise the comparison above would prove
        // nothing.
        QVERIFY(offline != QStringLiteral("300"));
        // The audit summary names only OfflineSeconds, so PauseMinutes was not sent.
        QCOMPARE(s.demo.server->audit().events().first().summary, QStringLiteral("Settings changed: Heartbeat.OfflineSeconds."));
    }

    // vm(0) is seeded with two overrides. Clearing one of them reloads the per-machine settings
    // and throws away an edit that has not been saved.
    void clearingAnOverrideDropsOtherEdits()
    {
        Session s;
        const QString id = s.vm(0); // seeded with two overrides
        OperationalSettingsModel settings;
        QAbstractItemModelTester tester(&settings);
        settings.setApi(s.api.get());
        settings.setSuperAdministrator(true);
        settings.setWorkstationId(id);
        settings.componentComplete();
        QVERIFY(loaded(settings));
        QCOMPARE(settings.overrideCount(), 2);
        QCOMPARE(settings.saveLabel(), QStringLiteral("Save changes"));
        settings.setValue(QStringLiteral("Recording.PauseMinutes"), QStringLiteral("3"));
        // Organisation-wide settings cannot be edited per machine.
        settings.setValue(QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral("5"));
        QCOMPARE(settings.changedCount(), 1);
        // The cleared override goes to the server immediately, without save(). The reload that
        // follows discards the pending PauseMinutes edit, and the server never receives it.
        settings.clearOverride(QStringLiteral("Update.Channel"));
        QTRY_COMPARE(settings.overrideCount(), 1);
        QCOMPARE(settings.changedCount(), 0);
        QVERIFY(!s.area().settings().overridesOf(id).contains(QStringLiteral("Update.Channel")));
        QVERIFY(!s.area().settings().overridesOf(id).contains(QStringLiteral("Recording.PauseMinutes")));
    }

    // A refused PUT shows the server's error text and keeps the pending change, so the user does
    // not have to retype it.
    void aRefusedSettingsSaveKeepsTheEdits()
    {
        Session s;
        OperationalSettingsModel settings;
        settings.setApi(s.api.get());
        settings.setSuperAdministrator(true);
        settings.componentComplete();
        QVERIFY(loaded(settings));
        // The fault is injected after loading, so only the save fails. ErrorOnly puts the text in
        // the body's error field.
        s.demo.server->router().injectFault("PUT", QStringLiteral("/api/settings"),
                                            {400, demo::RouteFault::Body::ErrorOnly, "That value is not allowed."});
        settings.setValue(QStringLiteral("Audit.RetentionDays"), QStringLiteral("30"));
        settings.save();
        QTRY_VERIFY(!settings.saving());
        QCOMPARE(settings.saveError(), QStringLiteral("That value is not allowed."));
        QCOMPARE(settings.changedCount(), 1);
        // The model still has its rows after the refused save.
        QCOMPARE(settings.data(settings.index(0), OperationalSettingsModel::KeyRole).isValid(), true);

        // The server itself refuses an administrator who is not a Super Administrator.
        Session admin(administrator);
        const ApiResponse refused = QCoro::waitFor(admin.api->apiRequest(
            QStringLiteral("/api/settings"), {QByteArrayLiteral("PUT"), {}, QByteArray(R"({"Audit.RetentionDays":"30"})")}));
        QCOMPARE(refused.status, 403);
    }

    // Shortening recording retention first returns the real impact for the user to confirm.
    // Keeping the old setting changes nothing. Confirming stores the new period, and a sweep then
    // removes only recordings that an admin computer has already saved.
    void shorteningRetentionConfirmsTheRealImpact()
    {
        Session s;
        demo::MediaStore &media = s.demo.server->media();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList savedIds;
        for (int i = 0; i < 2; ++i) {
            // The recordings are 3 and 4 days old: older than 24 hours but younger than the
            // default 30 days.
            demo::MediaItem &item = media.addRecording(s.vm(0), now.addDays(-3 - i));
            item.saved = true;
            savedIds << item.id;
        }
        const QString unsavedId = media.addRecording(s.vm(0), now.addDays(-4)).id;
        // The expected byte total adds up only the saved recordings. The unsaved one does not
        // count toward the impact.
        qint64 bytes = 0;
        for (const QString &id : savedIds)
            bytes += media.sizeOf(*media.find(id));

        RetentionOverviewModel overview;
        overview.setApi(s.api.get());
        overview.componentComplete();
        QVERIFY(loaded(overview));
        RetentionEditor editor;
        editor.setApi(s.api.get());
        editor.setOverview(&overview);
        editor.setKind(QStringLiteral("recordings"));
        QCOMPARE(editor.presetIndex(), 5); // 30 days
        // There is nothing to edit yet, but the default policy can still be saved as an explicit
        // one.
        QVERIFY(editor.canSave()); // a default policy can be made explicit
        editor.setPresetIndex(0);  // 24 hours
        const QString put = QStringLiteral("/api/data-retention/recordings");
        editor.save();
        QTRY_VERIFY(editor.confirming());
        QCOMPARE(editor.impactCount(), QStringLiteral("2 recordings"));
        QVERIFY(editor.impactText().contains(format::byteSize(double(bytes))));
        QVERIFY(editor.impactText().contains(QStringLiteral("older than 24 hours")));
        QCOMPARE(editor.confirmLabel(), QStringLiteral("Save and delete 2"));
        editor.keep();
        QVERIFY(!editor.confirming());
        QTest::qWait(100);
        // The first save sent one PUT, which was answered with the impact. keep() sends nothing
        // more, and the policy stays the default.
        QCOMPARE(s.calls.count(put), 1);
        QVERIFY(s.area().retention().policy(demo::MediaItem::Kind::Recording).isDefault);

        editor.save();
        QTRY_VERIFY(editor.confirming());
        // confirm() finishes the save, and noticeTone reports how it ended.
        editor.confirm();
        QTRY_COMPARE(editor.noticeTone(), QStringLiteral("success"));
        QCOMPARE(editor.noticeText(), QStringLiteral("Saved. Recordings older than 24 hours are removed from the server once "
                                                     "an admin computer has saved them."));
        QCOMPARE(s.area().retention().policy(demo::MediaItem::Kind::Recording).hours, 24);
        // The editor is rebuilt from the re-read overview and the notice stays.
        QTRY_VERIFY(!editor.canSave());
        QCOMPARE(editor.noticeTone(), QStringLiteral("success"));

        // The sweep uses the current time. It removes the two saved recordings and keeps the
        // unsaved one, even though that one is also 4 days old.
        s.area().retention().sweep(QDateTime::currentDateTimeUtc());
        for (const QString &id : savedIds)
            QVERIFY(!media.find(id));
        QVERIFY(media.find(unsavedId));
    }

    // The administrator login lacks ManageDataRetention. Turning screenshots off gives the editor
    // a change to save, and that save must end in the permission notice.
    void retentionNeedsItsCapability()
    {
        Session s(administrator); // without ManageDataRetention
        RetentionOverviewModel overview;
        overview.setApi(s.api.get());
        overview.componentComplete();
        QVERIFY(loaded(overview));
        RetentionEditor editor;
        editor.setApi(s.api.get());
        editor.setOverview(&overview);
        editor.setKind(QStringLiteral("screenshots"));
        editor.setEnabled(false);
        editor.save();
        QTRY_COMPARE(editor.noticeTone(), QStringLiteral("error"));
        QCOMPARE(editor.noticeText(), QStringLiteral("Changing retention needs the Manage data retention permission."));
    }
};

// Runs the slots in declaration order under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(PolicyDemo)
#include "tst_policy_demo.moc"
