// The software, held-file and time-limit tabs' view-models against the demo server: decisions change the
// server's state, re-reads bring the server's changes, limits are added, changed, given time and
// removed, and every call under the fault switch shows its own text.

#include "console/workstations/softwaretabmodel.h"
#include "console/workstations/timelimitsmodel.h"
#include "console/workstations/transferstabmodel.h"
#include "demo/router.h"
#include "demo/software/softwarearea.h"
#include "demo/timelimits/timelimitsarea.h"
#include "tests/workstations/demosession.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvane;

namespace {

// Returns the first entry whose field, read as a string, equals the value, or an empty map when
// none does. Callers test isEmpty() for absence, and reading a field of a missing entry gives an
// empty default.
QVariantMap find(const QVariantList &list, const QString &key, const QString &value)
{
    for (const QVariant &entry : list) {
        if (entry.toMap().value(key).toString() == value)
            return entry.toMap();
    }
    return {};
}

} // namespace

// Drives the view-models directly, without QML, against an in-process demo server. It reads the
// server's areas to confirm that each decision or edit reached it.
class ApprovalsDemoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DemoSession> m_demo;
    std::unique_ptr<ApiClient> m_admin;

    // Direct handles on the demo server's data areas and router. They are used to check server
    // state and to change it, or inject faults, behind the client's back.
    demo::SoftwareArea &software() { return *m_demo->server->area<demo::SoftwareArea>(); }
    demo::TimeLimitsArea &limits() { return *m_demo->server->area<demo::TimeLimitsArea>(); }
    demo::Router &router() { return m_demo->server->router(); }

private Q_SLOTS:
    // Each test gets a fresh demo server and administrator client, so state changed in one test
    // does not reach the next.
    void init()
    {
        m_demo = std::make_unique<test::DemoSession>();
        m_admin = m_demo->signIn(m_demo->settings.administrator);
        QVERIFY(m_admin);
    }
    void cleanup()
    {
        // The client is released before the session that signed it in.
        m_admin.reset();
        m_demo.reset();
    }

    void installsAreApprovedAndDenied()
    {
        const QString vm = m_demo->workstation(0);
        // The model needs an api and a vm id before being made active. Reads are asynchronous,
        // hence the polled loaded().
        SoftwareTabModel tab;
        tab.setApi(m_admin.get());
        tab.setVmId(vm);
        tab.setActive(true);
        QTRY_VERIFY(tab.loaded());
        QCOMPARE(tab.errorText(), QString());
        // Seeded installs are looked up by id, not by position in the list.
        const QVariantMap held = find(tab.waiting(), "id", "inst-2001");
        QCOMPARE(held.value("processName").toString(), QStringLiteral("DbToolSetup-2.8.exe"));
        QVERIFY(!held.value("screenshotRef").toString().isEmpty());
        QCOMPARE(find(tab.waiting(), "id", "inst-2003").value("who").toString(), QStringLiteral("arahman"));

        // The inventory: 80 to 200 apps, removed ones left out of the list and the count.
        const auto &inventory = software().inventory(vm);
        // A removed app carries a valid removedUtc. The heading count and the list both leave such
        // apps out.
        QVERIFY(inventory.size() >= 80 && inventory.size() <= 200);
        int installed = 0;
        for (const auto &app : inventory)
            installed += !app.removedUtc.isValid();
        QCOMPARE(tab.appsHeading(), QStringLiteral("Installed apps (%1)").arg(installed));
        QCOMPARE(tab.apps().size(), installed);
        QVERIFY(find(tab.apps(), "name", inventory.at(5).name).isEmpty()); // removed an hour ago
        QVERIFY(find(tab.apps(), "name", inventory.at(3).name).value("isNew").toBool());  // 35 h
        QVERIFY(!find(tab.apps(), "name", inventory.at(4).name).value("isNew").toBool()); // 40 h
        QVERIFY(!find(tab.apps(), "name", inventory.at(20).name).value("isNew").toBool()); // baseline
        // The search is trimmed and matched without regard to case, so leading blanks and capitals
        // change nothing. The empty-list text switches to the no-match message.
        tab.setSearch(QStringLiteral("  NO SUCH APP "));
        QCOMPARE(tab.apps().size(), 0);
        QCOMPARE(tab.appsEmptyText(), QStringLiteral("No apps match your search."));
        // Clearing the search restores the full list for the checks that follow.
        tab.setSearch({});

        tab.approve(QStringLiteral("inst-2001"));
        // The id is marked busy as soon as the request leaves, before any reply, and is cleared
        // when the reply arrives.
        QCOMPARE(tab.busyIds(), QStringList{QStringLiteral("inst-2001")});
        QTRY_VERIFY(find(tab.waiting(), "id", "inst-2001").isEmpty());
        // The server-side status shows the decision reached the demo area, not just the local
        // list.
        QCOMPARE(software().installStatus("inst-2001"), QStringLiteral("Approved"));
        tab.deny(QStringLiteral("inst-2003"));
        QTRY_VERIFY(find(tab.waiting(), "id", "inst-2003").isEmpty());
        QCOMPARE(software().installStatus("inst-2003"), QStringLiteral("Denied"));
        QVERIFY(tab.busyIds().isEmpty());
        QCOMPARE(tab.errorText(), QString());

        // The approved install joined the inventory and today's report.
        SoftwareTabModel again;
        // A second model reads everything afresh, so these checks see what the server now holds
        // rather than the first model's local edits.
        again.setApi(m_admin.get());
        again.setVmId(vm);
        again.setActive(true);
        QTRY_VERIFY(again.loaded());
        QVERIFY(find(again.apps(), "name", "DbTool 2.8").value("isNew").toBool());
        QVERIFY(!find(again.dailyInstalled(), "name", "DbTool 2.8").isEmpty());
        QVERIFY(again.dailyHeading().startsWith(QStringLiteral("Installed & removed on ")));

        // Deciding again is refused with the server's message.
        again.approve(QStringLiteral("inst-2001"));
        // The server refuses a second decision, and its message becomes the error text unchanged.
        QTRY_COMPARE(again.errorText(), QStringLiteral("This install has already been decided."));

        // A new hold shows on the next re-read.
        const QString fresh = software().holdInstall(vm, QStringLiteral("Tool.msi"));
        // The waiting list is re-read only on request; without refreshWaiting a hold made on the
        // server stays unseen.
        again.refreshWaiting();
        QTRY_VERIFY(!find(again.waiting(), "id", fresh).isEmpty());
    }

    void heldFilesMoveToEarlierRequests()
    {
        const QString vm = m_demo->workstation(0);
        TransfersTabModel tab;
        tab.setApi(m_admin.get());
        tab.setVmId(vm);
        tab.setActive(true);
        QTRY_VERIFY(tab.loaded());
        const QVariantMap big = find(tab.waiting(), "id", "xfer-3002");
        // Details join size, extension and destination with " · ", so 734003200 bytes shows "700.0
        // MB". The next file has no destination and shows only two parts.
        QCOMPARE(big.value("details").toString(), QStringLiteral("700.0 MB · zip · to wetransfer.example.org"));
        // The short digest is "SHA-256 " (8 characters), 16 characters of hash and an ellipsis, 25
        // in all. The full hash keeps its 64 hex characters.
        QCOMPARE(big.value("digest").toString().size(), 8 + 16 + 1);
        QCOMPARE(big.value("sha256").toString().size(), 64);
        QCOMPARE(find(tab.waiting(), "id", "xfer-3003").value("details").toString(), QStringLiteral("1.5 KB · 7z"));
        QStringList badges;
        for (const QVariant &e : tab.earlier())
            badges << e.toMap().value("badge").toString();
        // Sorted so the check does not depend on the server's order. The four seeded entries cover
        // the approved, denied, expired and used states, with "Used" shown as "sent".
        badges.sort();
        QCOMPARE(badges, (QStringList{"approved", "denied", "expired", "sent"}));

        tab.approve(QStringLiteral("xfer-3002"));
        QTRY_VERIFY(find(tab.waiting(), "id", "xfer-3002").isEmpty());
        // A decision moves the file from the waiting list to the earlier list with the matching
        // badge.
        QCOMPARE(find(tab.earlier(), "id", "xfer-3002").value("badge").toString(), QStringLiteral("approved"));
        QCOMPARE(software().transfer("xfer-3002")->status, QStringLiteral("Approved"));
        tab.deny(QStringLiteral("xfer-3003"));
        QTRY_COMPARE(find(tab.earlier(), "id", "xfer-3003").value("badge").toString(), QStringLiteral("denied"));

        // The server's own changes and new holds show on the next re-read.
        QVERIFY(software().markUsed(QStringLiteral("xfer-3002")));
        const QString held = software().holdFile(vm, QStringLiteral("backup.zip"), 2048, QStringLiteral("x.example.org"));
        tab.refresh();
        QTRY_COMPARE(find(tab.earlier(), "id", "xfer-3002").value("badge").toString(), QStringLiteral("sent"));
        QTRY_VERIFY(!find(tab.waiting(), "id", held).isEmpty());

        // Deciding a decided file: the server's message, the list unchanged.
        tab.approve(QStringLiteral("xfer-3003"));
        QTRY_COMPARE(tab.errorText(), QStringLiteral("This file has already been decided."));
        // A refused decision leaves the earlier entry and its badge as they were.
        QCOMPARE(find(tab.earlier(), "id", "xfer-3003").value("badge").toString(), QStringLiteral("denied"));
    }

    void limitsAreAddedChangedGivenTimeAndRemoved()
    {
        const QString vm = m_demo->workstation(0);
        TimeLimitsTabModel tab;
        tab.setApi(m_admin.get());
        tab.setVmId(vm);
        tab.setActive(true);
        QTRY_VERIFY(tab.loaded());
        const QVariantList cards = tab.cards();
        // The computer's own YouTube limit replaces the every-computer one.
        int youtube = 0;
        for (const QVariant &c : cards)
            youtube += c.toMap().value("target").toString() == QLatin1String("www.youtube.com");
        QCOMPARE(youtube, 1);
        QVERIFY(find(cards, "target", "www.youtube.com").value("own").toBool());
        const QVariantMap gmail = find(cards, "name", "Gmail (mail.google.com)");
        // An every-computer card is neither this computer's own rule nor restartable here.
        QVERIFY(gmail.value("allComputers").toBool());
        QVERIFY(!gmail.value("own").toBool());
        QVERIFY(!gmail.value("canRestart").toBool());
        // The used-up own app rule is blocked, has the danger tone and can be restarted. The next
        // two targets check the warning and neutral tones.
        QCOMPARE(find(cards, "target", "steam").value("stateText").toString(), QStringLiteral("Used up — blocked"));
        QCOMPARE(find(cards, "target", "steam").value("tone").toString(), QStringLiteral("danger"));
        QVERIFY(find(cards, "target", "steam").value("canRestart").toBool());
        QCOMPARE(find(cards, "target", "x.com").value("tone").toString(), QStringLiteral("warning"));
        QCOMPARE(find(cards, "target", "www.netflix.com").value("tone").toString(), QStringLiteral("neutral"));
        // A card with a reset time shows it after " · " in its usage text.
        QVERIFY(find(cards, "target", "www.youtube.com").value("usedText").toString().contains(" · resets "));

        // Add from a preset.
        tab.openNewForm();
        QCOMPARE(tab.form()->title(), QStringLiteral("New time limit for this computer"));
        // choosePreset takes an index into the website presets and fills the target from it. The
        // minutes are then typed with blanks, which are trimmed on submit.
        tab.form()->choosePreset(4);
        QCOMPARE(tab.form()->target(), QStringLiteral("www.instagram.com"));
        tab.form()->setMinutes(QStringLiteral(" 20 "));
        tab.submitForm();
        // A successful submit closes the form; the conflict below shows a refused one leaving it
        // open.
        QTRY_VERIFY(!tab.form()->isOpen());
        QTRY_VERIFY(!find(tab.cards(), "name", "Instagram (www.instagram.com)").isEmpty());
        const QString id = find(tab.cards(), "target", "www.instagram.com").value("ruleId").toString();
        // The rule is read on the server by the id from the refreshed card: 20 minutes and turned
        // on.
        QCOMPARE(limits().rule(id)->allowanceMinutes, 20);
        QVERIFY(limits().rule(id)->enabled);

        // Change, then fifteen more minutes for this computer.
        tab.openChangeForm(id);
        QCOMPARE(tab.form()->title(), QStringLiteral("Change the limit on Instagram (www.instagram.com)"));
        tab.form()->setMinutes(QStringLiteral("25"));
        tab.submitForm();
        QTRY_VERIFY(!tab.form()->isOpen());
        QTRY_VERIFY(find(tab.cards(), "ruleId", id).value("usedText").toString().contains(QStringLiteral("of 25 min")));
        // Each accepted change raises the rule's version by one, here from 1 to 2.
        QCOMPARE(limits().rule(id)->version, 2);
        // Extra time adds to what the card shows: 25 + 15 = 40 minutes.
        tab.giveMoreTime(id, 15);
        QTRY_VERIFY(find(tab.cards(), "ruleId", id).value("usedText").toString().contains(QStringLiteral("of 40 min")));

        // A change made meanwhile by someone else: the server's message, and the reload shows its rule.
        tab.openChangeForm(id);
        // touch changes the rule on the server after the form has taken version 2. The submit
        // therefore carries a stale version and is refused.
        limits().touch(id);
        tab.form()->setMinutes(QStringLiteral("90"));
        tab.submitForm();
        QTRY_COMPARE(tab.errorText(),
                     QStringLiteral("This time limit was changed by someone else. Reload it and try again."));
        // On the conflict the form stays open, and the server keeps 25 minutes.
        QVERIFY(tab.form()->isOpen());
        QCOMPARE(limits().rule(id)->allowanceMinutes, 25);
        // Once the reload is in, the form starts from the server's version.
        QTRY_VERIFY([&] {
            tab.cancelForm();
            tab.openChangeForm(id);
            return tab.form()->version() == 3;
        }());

        // A validation message is shown and nothing is sent.
        tab.form()->setMinutes(QStringLiteral("1.5"));
        tab.submitForm();
        // Validation runs before any request, so the message is there at once without polling, and
        // busyKey is never set.
        QCOMPARE(tab.errorText(), QStringLiteral("The time must be a whole number of minutes, at least 1."));
        QCOMPARE(tab.busyKey(), QString());
        tab.cancelForm();

        // Removal drops both the card and the server's rule. The validation message from above is
        // gone by the end.
        tab.removeRule(id);
        QTRY_VERIFY(find(tab.cards(), "ruleId", id).isEmpty());
        QVERIFY(!limits().rule(id));
        QCOMPARE(tab.errorText(), QString());
    }

    // An administrator can list every-computer rules, but the server refuses to let one add a
    // rule; the block shows the server's message.
    void everyComputerRulesAreTheSuperAdministrators()
    {
        EveryComputerLimitsModel block;
        block.setApi(m_admin.get());
        block.setActive(true);
        QTRY_VERIFY(block.loaded());
        const QVariantList lines = block.lines();
        QCOMPARE(lines.size(), 3);
        // allowanceText joins the duration with the repeat: 120 minutes daily reads "2 h every
        // day", and a one-time 60 minutes reads "1 h one time".
        QCOMPARE(find(lines, "target", "mail.google.com").value("allowanceText").toString(), QStringLiteral("2 h every day"));
        QCOMPARE(find(lines, "target", "www.tiktok.com").value("allowanceText").toString(), QStringLiteral("1 h one time"));
        // An Administrator is refused by the server.
        block.openNewForm();
        QCOMPARE(block.form()->title(), QStringLiteral("New time limit for every computer"));
        block.form()->setTarget(QStringLiteral("news.example.org"));
        block.submitForm();
        QTRY_COMPARE(block.errorText(), QStringLiteral("Only a Super Administrator can set a limit for every computer."));

        // A second client, signed in as super administrator to the same demo server.
        auto super = m_demo->signIn(m_demo->settings.superAdministrator);
        EveryComputerLimitsModel superBlock;
        superBlock.setApi(super.get());
        superBlock.setActive(true);
        QTRY_VERIFY(superBlock.loaded());
        superBlock.openNewForm();
        superBlock.form()->setTarget(QStringLiteral("news.example.org"));
        superBlock.form()->setRepeat(QStringLiteral("Once"));
        superBlock.submitForm();
        QTRY_VERIFY(!find(superBlock.lines(), "target", "news.example.org").isEmpty());
        // No minutes were typed, so the 10 minutes come from the new form's default.
        QCOMPARE(find(superBlock.lines(), "target", "news.example.org").value("allowanceText").toString(),
                 QStringLiteral("10 min one time"));
    }

    // Each row gives an HTTP method, a route pattern where {} stands for a path segment, the call
    // name that picks the branch below, and the text the model shows when that call fails without
    // a usable message.
    void eachCallShowsItsTextUnderTheFaultSwitch_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("waiting installs") << QByteArray("GET") << "/api/vms/{}/install-requests" << "software"
                                          << SoftwareTabModel::WaitingFallback;
        QTest::newRow("installed apps") << QByteArray("GET") << "/api/vms/{}/software" << "software"
                                        << SoftwareTabModel::AppsFallback;
        QTest::newRow("daily report") << QByteArray("GET") << "/api/vms/{}/software/daily" << "software"
                                      << SoftwareTabModel::DailyFallback;
        QTest::newRow("approve install") << QByteArray("POST") << "/api/install-requests/{}/approve" << "approve install"
                                         << SoftwareTabModel::ApproveFallback;
        QTest::newRow("deny install") << QByteArray("POST") << "/api/install-requests/{}/deny" << "deny install"
                                      << SoftwareTabModel::DenyFallback;
        QTest::newRow("held files") << QByteArray("GET") << "/api/vms/{}/file-transfer-requests" << "transfers"
                                    << TransfersTabModel::LoadFallback;
        QTest::newRow("approve file") << QByteArray("POST") << "/api/file-transfer-requests/{}/approve" << "approve file"
                                      << TransfersTabModel::ApproveFallback;
        QTest::newRow("deny file") << QByteArray("POST") << "/api/file-transfer-requests/{}/deny" << "deny file"
                                   << TransfersTabModel::DenyFallback;
        QTest::newRow("limits") << QByteArray("GET") << "/api/vms/{}/timed-access" << "limits"
                                << TimeLimitsTabModel::LoadFallback;
        QTest::newRow("add limit") << QByteArray("POST") << "/api/timed-access/rules" << "add limit"
                                   << TimeLimitsModel::AddFallback;
        QTest::newRow("change limit") << QByteArray("PUT") << "/api/timed-access/rules/{}" << "change limit"
                                      << TimeLimitsModel::SaveFallback;
        QTest::newRow("remove limit") << QByteArray("DELETE") << "/api/timed-access/rules/{}" << "remove limit"
                                      << TimeLimitsModel::RemoveFallback;
        QTest::newRow("restart limit") << QByteArray("POST") << "/api/timed-access/rules/{}/restart" << "restart limit"
                                       << TimeLimitsModel::RestartFallback;
        // More time is routed under the computer's path but still falls into the limits branch,
        // since its name ends in neither "install" nor "file".
        QTest::newRow("more time") << QByteArray("POST") << "/api/vms/{}/timed-access/{}/add-time" << "more time"
                                   << TimeLimitsModel::AddTimeFallback;
        QTest::newRow("every computer") << QByteArray("GET") << "/api/timed-access/rules" << "every computer"
                                        << EveryComputerLimitsModel::LoadFallback;
    }
    void eachCallShowsItsTextUnderTheFaultSwitch()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        QFETCH(QString, call);
        QFETCH(QString, fallback);
        const QString vm = m_demo->workstation(0);
        using Body = demo::RouteFault::Body;
        // A bare failure shows the call's own text; a failure with a message shows the message.
        for (const auto &[body, expected] : {std::pair{Body::Bare, fallback}, std::pair{Body::NonJson, fallback},
                                            std::pair{Body::Message, QStringLiteral("Injected failure")}}) {
            // Fresh models every round, so a failed model's error or data does not carry into the
            // next round. A body that is not JSON is treated like a bare one and shows the
            // fallback.
            SoftwareTabModel softwareTab;
            TransfersTabModel transfersTab;
            TimeLimitsTabModel limitsTab;
            EveryComputerLimitsModel block;
            // Opens and loads a model. The every-computer block has no vm id, so that call is
            // compiled out for it.
            auto open = [&](auto &model) {
                model.setApi(m_admin.get());
                if constexpr (!std::is_same_v<std::decay_t<decltype(model)>, EveryComputerLimitsModel>)
                    model.setVmId(vm);
                model.setActive(true);
                QTRY_VERIFY(model.loaded());
            };
            demo::RouteFault fault;
            // The faulted reply is status 503 with the chosen body. The text is what the Message
            // body carries, matching the expected value for that round.
            fault.status = 503;
            fault.body = body;
            fault.text = "Injected failure";
            const bool isLoad = method == "GET";
            // The tab to pre-load is chosen by the call name's last word; names ending in neither
            // "install" nor "file" are limit calls.
            if (!isLoad) {
                // Load first, then fail the action.
                if (call.endsWith(QLatin1String("install")))
                    open(softwareTab);
                else if (call.endsWith(QLatin1String("file")))
                    open(transfersTab);
                else
                    open(limitsTab);
            }
            // The fault is injected after any pre-load, so only the call under test fails.
            router().injectFault(method, pattern, fault);
            QString shown;
            // A single failed read among the software tab's several reads still leaves it not
            // loaded.
            if (call == QLatin1String("software")) {
                softwareTab.setApi(m_admin.get());
                softwareTab.setVmId(vm);
                softwareTab.setActive(true);
                QTRY_VERIFY(!softwareTab.errorText().isEmpty());
                QVERIFY(!softwareTab.loaded());
                shown = softwareTab.errorText();
            } else if (call == QLatin1String("transfers")) {
                transfersTab.setApi(m_admin.get());
                transfersTab.setVmId(vm);
                transfersTab.setActive(true);
                QTRY_VERIFY(!transfersTab.errorText().isEmpty());
                QVERIFY(!transfersTab.loaded());
                shown = transfersTab.errorText();
            } else if (call == QLatin1String("limits")) {
                limitsTab.setApi(m_admin.get());
                limitsTab.setVmId(vm);
                limitsTab.setActive(true);
                QTRY_VERIFY(!limitsTab.errorText().isEmpty());
                // After a failed load the limits tab shows no cards, and the block below shows no
                // lines.
                QVERIFY(limitsTab.cards().isEmpty());
                shown = limitsTab.errorText();
            } else if (call == QLatin1String("every computer")) {
                block.setApi(m_admin.get());
                block.setActive(true);
                QTRY_VERIFY(!block.errorText().isEmpty());
                QVERIFY(block.lines().isEmpty());
                shown = block.errorText();
            } else if (call.endsWith(QLatin1String("install"))) {
                // The action targets the first entry of the freshly loaded waiting list.
                const QString id = softwareTab.waiting().first().toMap().value("id").toString();
                call.startsWith(QLatin1String("approve")) ? softwareTab.approve(id) : softwareTab.deny(id);
                QTRY_VERIFY(!softwareTab.errorText().isEmpty());
                QVERIFY(!find(softwareTab.waiting(), "id", id).isEmpty()); // still waiting, buttons live again
                QVERIFY(softwareTab.busyIds().isEmpty());
                shown = softwareTab.errorText();
            } else if (call.endsWith(QLatin1String("file"))) {
                const QString id = transfersTab.waiting().first().toMap().value("id").toString();
                call.startsWith(QLatin1String("approve")) ? transfersTab.approve(id) : transfersTab.deny(id);
                QTRY_VERIFY(!transfersTab.errorText().isEmpty());
                QVERIFY(!find(transfersTab.waiting(), "id", id).isEmpty());
                shown = transfersTab.errorText();
            } else {
                // Every limit action targets the computer's own used-up app rule, which can be
                // changed, removed and restarted. The change path submits the form unedited.
                const QString own = find(limitsTab.cards(), "target", "steam").value("ruleId").toString();
                if (call == QLatin1String("add limit")) {
                    limitsTab.openNewForm();
                    limitsTab.form()->setTarget(QStringLiteral("news.example.org"));
                    limitsTab.submitForm();
                } else if (call == QLatin1String("change limit")) {
                    limitsTab.openChangeForm(own);
                    limitsTab.submitForm();
                } else if (call == QLatin1String("remove limit")) {
                    limitsTab.removeRule(own);
                } else if (call == QLatin1String("restart limit")) {
                    limitsTab.restartRule(own);
                } else {
                    limitsTab.giveMoreTime(own, 30);
                }
                QTRY_VERIFY(!limitsTab.errorText().isEmpty());
                // busyKey must return to empty after the failure, and the rule must stay listed.
                QTRY_COMPARE(limitsTab.busyKey(), QString());
                QVERIFY(!find(limitsTab.cards(), "ruleId", own).isEmpty());
                shown = limitsTab.errorText();
            }
            QCOMPARE(shown, expected);
            // Faults are cleared at the end of each round so the next round's loads succeed.
            router().clearFaults();
        }
    }
};

// QTEST_MAIN runs the fault test once per data row, each row going through all three failure
// bodies.
QTEST_MAIN(ApprovalsDemoTest)
#include "tst_approvals_demo.moc"
