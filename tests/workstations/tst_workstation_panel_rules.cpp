/*
 * Data-driven Qt tests pin down the workstation panel rules. They cover how times and addresses
 * are read, which identity warning shows, the card wording and buttons, the binding, security and
 * metric rows, the footer and presence line, and which tabs each role may manage. Two helpers
 * build a record carrying a Tailscale mismatch warning and a presence answer for a viewer count,
 * so each row varies only the fields under test. Every check pairs a `_data` slot that declares
 * columns and rows with a slot that fetches one row and compares the rule function's result, and
 * QTest runs that slot once per row.
 */
#include "console/ui/formats.h"
#include "console/workstations/identitywarning.h"
#include "console/workstations/panelrules.h"

#include <QTest>

using namespace korvane::workstations;

namespace {

// Builds a record with fixed identity fields plus a mismatch warning at a fixed timestamp. An
// empty verdict string becomes no verdict at all, and the registered address defaults so rows that
// don't care about it share one value.
WorkstationRecord recordWith(const QString &verdict, const QString &addresses, bool refused,
                             const QString &registered = QStringLiteral("100.64.0.8"))
{
    WorkstationRecord r;
    r.id = QStringLiteral("w-1");
    r.vmId = QStringLiteral("VM-1007");
    r.vm = QStringLiteral("KT-MKT-01");
    r.ip = registered;
    r.agent = QStringLiteral("3.4.2");
    // Aggregate order matters: addresses string, optional verdict, the warning time later read as
    // atUtc, the refused flag, then a final field left unset.
    r.tailscaleMismatch = TailscaleMismatch{addresses,
                                            verdict.isEmpty() ? std::nullopt : std::optional(verdict),
                                            QStringLiteral("2026-03-02T09:15:00Z"), refused, std::nullopt};
    return r;
}

// Any positive count gives the live-monitoring status and zero gives the notice; the count itself
// is passed through unchanged.
PresenceInfo presence(int viewers)
{
    return {viewers > 0 ? QStringLiteral("LiveMonitoringActive") : QStringLiteral("MonitoringNotice"), viewers};
}

// Shared ending of a headline when the agent was not refused; the cardTexts rows build expected
// headlines as the sentence, a comma and this text.
const QString Observe = QStringLiteral(
    "and was allowed only because Tailscale binding is in observe mode — it will be refused once enforcement is on.");

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without that suffix.
class WorkstationPanelRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void relativeTime_data()
    {
        QTest::addColumn<std::optional<QString>>("time");
        QTest::addColumn<QString>("expected");
        // A fixed instant keeps expected texts independent of the wall clock; relativeTime passes
        // the same instant to relativeTimeText.
        const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
        // Turns a number of seconds into an ISO string that many seconds before now; a negative
        // count gives a time in the future.
        const auto ago = [&now](qint64 s) { return std::optional(now.addSecs(-s).toString(Qt::ISODate)); };
        // A missing time and an unparsable one both render as a dash rather than failing.
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("—");
        QTest::newRow("unparsable") << std::optional(QStringLiteral("yesterday")) << QStringLiteral("—");
        // A time five minutes ahead clamps to zero seconds instead of producing a negative count.
        QTest::newRow("future") << ago(-300) << QStringLiteral("0 s ago");
        // Units switch at 60, 3600 and 86400 seconds and the count is floored, so 3599 s reads 59
        // min and 86399 s reads 23 h, never rounding up to the next unit.
        QTest::newRow("59 s") << ago(59) << QStringLiteral("59 s ago");
        QTest::newRow("60 s") << ago(60) << QStringLiteral("1 min ago");
        QTest::newRow("3599 s") << ago(3599) << QStringLiteral("59 min ago");
        QTest::newRow("3600 s") << ago(3600) << QStringLiteral("1 h ago");
        QTest::newRow("86399 s") << ago(86399) << QStringLiteral("23 h ago");
        QTest::newRow("86400 s") << ago(86400) << QStringLiteral("1 d ago");
        // The time is 60.1 seconds before now, so the fraction is parsed and pushes the age past
        // the minute boundary to 1 min.
        QTest::newRow("fractional") << std::optional(QStringLiteral("2026-03-02T11:58:59.900Z"))
                                    << QStringLiteral("1 min ago");
    }
    void relativeTime()
    {
        QFETCH(std::optional<QString>, time);
        QFETCH(QString, expected);
        QCOMPARE(relativeTimeText(time, QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC)), expected);
    }

    // Accepted inputs lie between the lowest and highest rows inclusive, and surrounding
    // whitespace is trimmed. The dotted form is strict: exactly four groups, no leading zeros, no
    // signs, no inner blanks, and each group at most 255.
    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lowest") << "100.64.0.0" << true;
        QTest::newRow("highest") << "100.127.255.255" << true;
        QTest::newRow("surrounded by blanks") << "  100.101.2.3\t" << true;
        // One step outside either end of the range is rejected, so both bounds are inclusive.
        QTest::newRow("below the range") << "100.63.255.255" << false;
        QTest::newRow("above the range") << "100.128.0.1" << false;
        // A leading zero is rejected even though the group's value is inside the range.
        QTest::newRow("leading zero") << "100.064.1.1" << false;
        QTest::newRow("doubled zero") << "100.64.0.00" << false;
        QTest::newRow("three groups") << "100.64.1" << false;
        QTest::newRow("five groups") << "100.64.1.1.1" << false;
        QTest::newRow("past 255") << "100.64.0.256" << false;
        QTest::newRow("not 100") << "101.64.0.1" << false;
        // Empty and blank-only input is rejected rather than read as zero.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("inner blank") << "100.64. 0.1" << false;
        QTest::newRow("sign") << "100.64.+1.1" << false;
        // IPv6 text is never accepted, even when an IPv4 entry could be found elsewhere.
        QTest::newRow("IPv6") << "2001:db8::1" << false;
    }
    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(isTailscaleAddress(address), accepted);
    }

    // Picking returns the first trimmed comma-separated entry that has the four-group IPv4 form,
    // whether or not it is in the accepted range. IPv6 entries and malformed entries are skipped,
    // and no candidate gives no result.
    void pickedAddressFromAWarning_data()
    {
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<QString>("picked"); // empty: none
        QTest::newRow("IPv6 first") << "2001:db8::7, 100.101.2.3" << "100.101.2.3";
        QTest::newRow("first of two") << " 100.87.12.9 ,198.51.100.44" << "100.87.12.9";
        QTest::newRow("outside the range still picked") << "198.51.100.44" << "198.51.100.44";
        // A four-digit group fails the IPv4 form, so the second entry is taken.
        QTest::newRow("four digits skipped") << "1000.1.1.1, 203.0.113.5" << "203.0.113.5";
        QTest::newRow("none") << "" << "";
        QTest::newRow("only IPv6") << "2001:db8::7" << "";
        QTest::newRow("only blanks and commas") << " , ," << "";
    }
    void pickedAddressFromAWarning()
    {
        QFETCH(QString, addresses);
        QFETCH(QString, picked);
        // value_or folds "nothing picked" into an empty string so one column can express both
        // outcomes.
        QCOMPARE(pickedAddress(addresses).value_or(QString()), picked);
    }

    // verdictInPanel takes the time of the last handled warning. With none given, a Mismatch
    // warning shows as Impersonation; given the warning's own time, it is hidden.
    void handledWarningHidesOnlyItself()
    {
        WorkstationRecord r = recordWith(QStringLiteral("Mismatch"), QStringLiteral("100.87.12.9"), false);
        QCOMPARE(verdictInPanel(r, std::nullopt), std::optional(IdentityVerdict::Impersonation));
        // The handled time equals the atUtc that recordWith set, so this exact warning counts as
        // handled.
        QVERIFY(!verdictInPanel(r, QStringLiteral("2026-03-02T09:15:00Z")));
        // A newer warning shows again.
        r.tailscaleMismatch->atUtc = QStringLiteral("2026-03-02T09:20:00Z");
        QCOMPARE(verdictInPanel(r, QStringLiteral("2026-03-02T09:15:00Z")),
                 std::optional(IdentityVerdict::Impersonation));
        // Verification after an unreported address clears it; after a mismatch it does not.
        WorkstationRecord silent = recordWith(QStringLiteral("NotReported"), QString(), false);
        // The verification time is later than the warning's time.
        silent.tailscaleVerifiedUtc = QStringLiteral("2026-03-02T09:16:00Z");
        // verdictOf takes no handled time, so only the record's own state decides here.
        QVERIFY(!verdictOf(silent));
        r.tailscaleVerifiedUtc = QStringLiteral("2026-03-02T09:30:00Z");
        // A later verification leaves a Mismatch verdict in place, unlike the NotReported case
        // just above.
        QCOMPARE(verdictOf(r), std::optional(IdentityVerdict::Impersonation));
    }

    void cardTexts_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("registerLabel");
        QTest::addColumn<QString>("adoptLabel");
        // The expected headline embeds the warning time exactly as format::dateTime renders it, so
        // these rows follow whatever that formatter produces.
        const QString t = korvane::format::dateTime(QStringLiteral("2026-03-02T09:15:00Z"));

        // The headline repeats the raw addresses string, while the register label uses only the
        // picked address.
        QTest::newRow("impersonation, observe")
            << "Mismatch" << "100.87.12.9, 198.51.100.44" << false << "100.64.0.8"
            << QStringLiteral("A different computer (Tailscale IP 100.87.12.9, 198.51.100.44) tried to connect as VM-1007 at %1, %2").arg(t, Observe)
            << "VM-1007 is registered at 100.64.0.8. If that computer is a new machine, register it as a new VM."
            << "Register 100.87.12.9 as a new VM" << "This is VM-1007 — update its IP";
        // The headline keeps the IPv6 entry, but both buttons use the second entry because picking
        // skips IPv6; a refused warning ends with "and was refused." instead of the observe
        // sentence.
        QTest::newRow("impersonation, refused, IPv6 first")
            << "Mismatch" << "2001:db8::7, 100.101.2.3" << true << "100.64.0.8"
            << QStringLiteral("A different computer (Tailscale IP 2001:db8::7, 100.101.2.3) tried to connect as VM-1007 at %1, and was refused.").arg(t)
            << "VM-1007 is registered at 100.64.0.8. If that computer is a new machine, register it as a new VM."
            << "Register 100.101.2.3 as a new VM" << "This is VM-1007 — update its IP";
        // With no pickable address both labels are empty, so neither button is offered even though
        // the rights passed allow them.
        QTest::newRow("impersonation without a usable address")
            << "Mismatch" << "2001:db8::7" << true << "100.64.0.8"
            << QStringLiteral("A different computer (Tailscale IP 2001:db8::7) tried to connect as VM-1007 at %1, and was refused.").arg(t)
            << "VM-1007 is registered at 100.64.0.8. If that computer is a new machine, register it as a new VM."
            << "" << "";
        // A NotRegistered headline carries no time and names the picked address in parentheses.
        // Only the adopt button is offered, and the detail text depends on the refused flag.
        QTest::newRow("not registered, refused, with address")
            << "NotRegistered" << "100.90.1.2" << true << ""
            << "VM-1007 has no Tailscale IP registered, so its agent (100.90.1.2) cannot be verified"
            << "Its agent is refused until this VM's Tailscale IP is set." << "" << "Set VM-1007's IP to 100.90.1.2";
        // Without an address the parenthesised clause and the adopt button both disappear.
        QTest::newRow("not registered, observe, no address")
            << "NotRegistered" << "" << false << ""
            << "VM-1007 has no Tailscale IP registered, so its agent cannot be verified"
            << "Set this VM's Tailscale IP so its agent can be accepted." << "" << "";
        QTest::newRow("not reporting, observe")
            << "NotReported" << "" << false << "100.64.0.8"
            << QStringLiteral("An agent that reported no Tailscale IP connected as VM-1007 at %1, %2").arg(t, Observe)
            << "Update the agent on this VM to 1.1.61 or later, and check that Tailscale is connected there." << "" << "";
        // A NotReported warning offers no adoption even when an address could be picked.
        QTest::newRow("not reporting with an address offers no adoption")
            << "NotReported" << "100.90.1.2" << true << "100.64.0.8"
            << QStringLiteral("An agent that reported no Tailscale IP connected as VM-1007 at %1, and was refused.").arg(t)
            << "Update the agent on this VM to 1.1.61 or later, and check that Tailscale is connected there." << "" << "";
    }
    void cardTexts()
    {
        QFETCH(QString, verdict);
        QFETCH(QString, addresses);
        QFETCH(bool, refused);
        QFETCH(QString, registered);
        // The registered column becomes the record's ip and is also passed to identityCardOf as
        // the address to display.
        const WorkstationRecord r = recordWith(verdict, addresses, refused, registered);
        const auto v = verdictOf(r);
        // Every row must yield a verdict, since the card is built from *v.
        QVERIFY(v);
        // Both rights are granted, so any empty label in a row comes from the verdict or address,
        // not from missing rights.
        const IdentityCard card = identityCardOf(r, *v, registered, {true, true});
        QTEST(card.headline, "headline");
        QTEST(card.detail, "detail");
        QTEST(card.registerLabel, "registerLabel");
        QTEST(card.adoptLabel, "adoptLabel");
        QVERIFY(card.canDismiss);
        // Only Impersonation raises an alert with the danger tone; the other verdicts use the
        // warning tone.
        QCOMPARE(card.alert, *v == IdentityVerdict::Impersonation);
        QCOMPARE(card.tone, *v == IdentityVerdict::Impersonation ? QStringLiteral("danger") : QStringLiteral("warning"));
        // Confirmation texts are checked only when adoption is offered. An empty registered
        // address appears as "(none)" in the question, and the picked address fills both
        // placeholders.
        if (!card.adoptLabel.isEmpty()) {
            const QString a = pickedAddress(addresses).value();
            QCOMPARE(card.adoptConfirmLabel, QStringLiteral("Yes, use %1").arg(a));
            QCOMPARE(card.adoptQuestion,
                     QStringLiteral("Change VM-1007's registered Tailscale IP from %1 to %2? Only do this if it is the "
                                    "same computer and its Tailscale address changed — the computer at %2 will then be "
                                    "accepted as VM-1007, and the old address refused.")
                         .arg(registered.isEmpty() ? QStringLiteral("(none)") : registered, a));
        }
    }

    // Adopting needs the super-administrator right, while registering and dismissing are also
    // granted to administrators. A read-only monitor or an unrecognised role gets no button.
    void cardButtonsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<bool>("registers");
        QTest::addColumn<bool>("adopts");
        QTest::newRow("Super Administrator") << "SuperAdministrator" << true << true << true;
        QTest::newRow("Administrator") << "Administrator" << true << true << false;
        QTest::newRow("read-only monitor") << "ReadOnlyMonitor" << false << false << false;
        QTest::newRow("unknown role") << "" << false << false << false;
    }
    void cardButtonsFollowTheRole()
    {
        QFETCH(QString, role);
        // Both capability flags are off, so only the role varies between rows.
        const PanelRights rights = panelRightsOf(role, false, false);
        const WorkstationRecord r = recordWith(QStringLiteral("Mismatch"), QStringLiteral("100.87.12.9"), false);
        // The record's own ip serves as the registered address, and the rights go in as the
        // super-administrator and administrator pair.
        const IdentityCard card =
            identityCardOf(r, IdentityVerdict::Impersonation, r.ip, {rights.superAdministrator, rights.administrator});
        QTEST(card.canDismiss, "dismiss");
        QTEST(!card.registerLabel.isEmpty(), "registers");
        QTEST(!card.adoptLabel.isEmpty(), "adopts");
    }

    void bindingRow_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("verified");      // empty: never
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("saved");         // empty: nothing saved in the panel
        QTest::addColumn<QString>("warningVerdict"); // empty: no warning
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("good");
        const QString waiting = QStringLiteral("Not verified yet (waiting for the agent's next check-in)");
        const QString older = QStringLiteral("Not verified yet (needs agent 1.1.61 or later)");
        // An agent older than 1.1.61 gets the upgrade hint. A version without three numeric parts,
        // such as "1.1" or "1.1.x", is treated as too old as well.
        QTest::newRow("1.1.60") << "1.1.60" << "" << "" << "" << "" << older << false;
        QTest::newRow("1.1.61") << "1.1.61" << "" << "" << "" << "" << waiting << false;
        QTest::newRow("1.2.0") << "1.2.0" << "" << "" << "" << "" << waiting << false;
        QTest::newRow("2.0.0") << "2.0.0" << "" << "" << "" << "" << waiting << false;
        QTest::newRow("1.1 (two numbers)") << "1.1" << "" << "" << "" << "" << older << false;
        QTest::newRow("1.1.x") << "1.1.x" << "" << "" << "" << "" << older << false;
        QTest::newRow("0.9.99") << "0.9.99" << "" << "" << "" << "" << older << false;
        // Verified shows the address passed as current, which is the record's ip here because
        // nothing was saved in the panel.
        QTest::newRow("verified, first reported")
            << "3.4.2" << "2026-03-02T10:00:00Z" << "100.64.0.8, 198.51.100.1" << "" << ""
            << "Verified · 100.64.0.8" << true;
        QTest::newRow("verified, nothing reported")
            << "3.4.2" << "2026-03-02T10:00:00Z" << "" << "" << "" << "Verified · 100.64.0.8" << true;
        // A saved address that differs from the record makes the old verification stale, so the
        // row falls back to waiting.
        QTest::newRow("verified, but an address was saved here")
            << "3.4.2" << "2026-03-02T10:00:00Z" << "100.64.0.8" << "100.90.0.1" << "" << waiting << false;
        // An active warning overrides a verification and turns the row bad.
        QTest::newRow("impersonation") << "3.4.2" << "2026-03-02T10:00:00Z" << "100.64.0.8" << "" << "Mismatch"
                                       << "Different computer seen" << false;
        QTest::newRow("not registered") << "3.4.2" << "" << "" << "" << "NotRegistered"
                                        << "No Tailscale IP registered" << false;
        // With a warning present, the verdict text wins over the version hint even for an old
        // agent.
        QTest::newRow("not reporting") << "1.0.0" << "" << "" << "" << "NotReported"
                                       << "Agent reported no Tailscale IP" << false;
    }
    void bindingRow()
    {
        QFETCH(QString, agent);
        QFETCH(QString, verified);
        QFETCH(QString, reported);
        QFETCH(QString, saved);
        QFETCH(QString, warningVerdict);
        // A fresh record with only ip and agent set keeps every other field at its default.
        WorkstationRecord r;
        r.ip = QStringLiteral("100.64.0.8");
        r.agent = agent;
        if (!verified.isEmpty())
            r.tailscaleVerifiedUtc = verified;
        if (!reported.isEmpty())
            r.reportedTailscaleAddresses = reported;
        if (!warningVerdict.isEmpty()) {
            // Raised after the verification, so it applies.
            r.tailscaleMismatch = TailscaleMismatch{QStringLiteral("100.90.0.9"), warningVerdict,
                                                    QStringLiteral("2026-03-02T11:00:00Z"), false, std::nullopt};
        }
        // An empty column means nothing was saved; otherwise the saved address also becomes the
        // current address passed last.
        const std::optional<QString> savedAddress = saved.isEmpty() ? std::nullopt : std::optional(saved);
        const SecurityRow row =
            tailscaleBindingRow(r, verdictOf(r), savedAddress, savedAddress.value_or(r.ip));
        // The label is the same in every row; only value and good vary.
        QCOMPARE(row.label, QStringLiteral("Tailscale Binding"));
        QTEST(row.value, "value");
        QTEST(row.good, "good");
    }

    void footerAndPresence_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("viewers"); // -1: no answer yet, -2: the read failed with no answer
        QTest::addColumn<QString>("footer");
        QTest::addColumn<bool>("footerEnabled");
        QTest::addColumn<QString>("presenceText"); // empty: no line
        QTest::addColumn<QString>("viewerText");
        const QString unavailable = QStringLiteral("Viewing state unavailable — could not reach the presence endpoint.");
        // Zero viewers shows the system-active text with no count, one viewer uses the singular
        // and two the plural.
        QTest::newRow("connected, 0") << "connected" << 0 << "Open Live Stream" << true << "Monitoring System Active" << "";
        QTest::newRow("connected, 1") << "connected" << 1 << "Open Live Stream" << true << "Live Monitoring Active" << "1 viewer";
        QTest::newRow("connected, 2") << "connected" << 2 << "Open Live Stream" << true << "Live Monitoring Active" << "2 viewers";
        // No answer yet hides the line entirely rather than showing zero viewers.
        QTest::newRow("connected, not read yet") << "connected" << -1 << "Open Live Stream" << true << "" << "";
        QTest::newRow("connected, read failed") << "connected" << -2 << "Open Live Stream" << true << unavailable << "";
        // Only a connected workstation enables the footer and shows presence. Connecting has its
        // own button text, and every other status, reconnecting included, reads Offline.
        QTest::newRow("connecting") << "connecting" << 1 << "Connecting…" << false << "" << "";
        QTest::newRow("reconnecting") << "reconnecting" << 2 << "Offline" << false << "" << "";
        QTest::newRow("offline") << "offline" << 0 << "Offline" << false << "" << "";
        QTest::newRow("agent stopped") << "agentStopped" << 1 << "Offline" << false << "" << "";
        QTest::newRow("update required") << "updateRequired" << 0 << "Offline" << false << "" << "";
        QTest::newRow("error") << "error" << 2 << "Offline" << false << "" << "";
    }
    void footerAndPresence()
    {
        QFETCH(QString, status);
        QFETCH(int, viewers);
        // value() throws for an unrecognised status string, so every row must use a known status.
        const WorkstationStatus s = statusFromValue(status).value();
        const FooterButton footer = footerButtonOf(s);
        QTEST(footer.text, "footer");
        QTEST(footer.enabled, "footerEnabled");
        // Both negative sentinels mean no presence answer is known.
        const std::optional<PresenceInfo> known = viewers >= 0 ? std::optional(presence(viewers)) : std::nullopt;
        // Only -2 marks the read as failed; -1 is simply not read yet.
        const PresenceLine line = presenceLineOf(s, known, viewers == -2);
        QFETCH(QString, presenceText);
        QCOMPARE(line.visible, !presenceText.isEmpty());
        QCOMPARE(line.text, presenceText);
        QTEST(line.viewers, "viewerText");
        // The line is live only for a connected workstation that has at least one viewer.
        QCOMPARE(line.live, viewers > 0 && s == WorkstationStatus::Connected);
        // A later failure keeps the known answer.
        if (known && s == WorkstationStatus::Connected)
            QVERIFY(presenceLineOf(s, known, true) == line);
    }

    // In these rows the guard tab follows the guard capability and the recordings tab follows the
    // delete-recordings capability, whatever the role. The four admin tabs need an administrator
    // or super-administrator role. Overview, metrics, activity, report and certificates are
    // managed in no row.
    void tabsAndWhoManagesThem_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("guardCapability");
        QTest::addColumn<bool>("deleteRecordings");
        QTest::addColumn<QStringList>("managed");
        const QStringList adminTabs{"policy", "software", "limits", "transfers"};
        QTest::newRow("Super Administrator with both")
            << "SuperAdministrator" << true << true << QStringList{"policy", "guard", "software", "limits", "transfers", "recordings"};
        QTest::newRow("Super Administrator without the guard capability")
            << "SuperAdministrator" << false << false << adminTabs;
        QTest::newRow("Administrator") << "Administrator" << false << false << adminTabs;
        QTest::newRow("Administrator with the guard capability")
            << "Administrator" << true << false << QStringList{"policy", "guard", "software", "limits", "transfers"};
        QTest::newRow("read-only monitor") << "ReadOnlyMonitor" << false << false << QStringList{};
        QTest::newRow("read-only monitor with the capabilities")
            << "ReadOnlyMonitor" << true << true << QStringList{"guard", "recordings"};
    }
    void tabsAndWhoManagesThem()
    {
        QFETCH(QString, role);
        QFETCH(bool, guardCapability);
        QFETCH(bool, deleteRecordings);
        QFETCH(QStringList, managed);
        const PanelRights rights = panelRightsOf(role, guardCapability, deleteRecordings);
        QStringList ids, labels, got;
        // The managed ids are collected in tab order, so each expected list is written in that
        // order.
        for (const PanelTab &tab : panelTabs()) {
            ids << tab.id;
            labels << tab.label;
            if (mayManageTab(tab.id, rights))
                got << tab.id;
        }
        // Ids and labels are checked in full, so reordering or renaming a tab breaks this test.
        QCOMPARE(ids, (QStringList{"overview", "policy", "guard", "software", "limits", "transfers", "metrics",
                                   "activity", "recordings", "report", "certificates"}));
        QCOMPARE(labels, (QStringList{"Overview", "Policy", "Guard", "Software", "Time Limits", "Transfers", "Metrics",
                                      "Activity", "Recordings", "Report", "Certificates"}));
        QCOMPARE(got, managed);
        // The super-administrator flag is set only for that exact role string.
        QCOMPARE(rights.superAdministrator, role == QLatin1String("SuperAdministrator"));
    }

    void metricsCardsAndRows()
    {
        WorkstationRecord r;
        r.cpu = 80.4;  // rounds to 80: not above 80
        r.ram = 85.6;  // rounds to 86: above 85
        r.netLabel = QStringLiteral("—");
        const QVariantList cards = metricCards(r);
        // Three cards come back: CPU at index 0, RAM at index 1, and a third whose reading text is
        // the network label.
        QCOMPARE(cards.size(), 3);
        const auto reading = [&cards](int i) { return cards.at(i).toMap().value("reading").toMap(); };
        QCOMPARE(cards.at(0).toMap().value("title").toString(), QStringLiteral("CPU Usage"));
        // Verdicts are judged on the rounded value: a raw 80.4 is above 80 yet still reads
        // Moderate.
        QCOMPARE(reading(0).value("verdict").toString(), QStringLiteral("Moderate"));
        QCOMPARE(reading(1).value("verdict").toString(), QStringLiteral("High"));
        // The reading text is the rounded integer followed by a percent sign.
        QCOMPARE(reading(1).value("text").toString(), QStringLiteral("86%"));
        QCOMPARE(reading(2).value("text").toString(), QStringLiteral("—"));
        // Only the third card hides its range ends; the CPU card shows them.
        QCOMPARE(cards.at(2).toMap().value("showEnds").toBool(), false);
        QCOMPARE(cards.at(0).toMap().value("showEnds").toBool(), true);
        // 71 lies between the two RAM cuts, so the verdict drops from High to Moderate.
        r.ram = 71; // 85/70 for RAM
        QCOMPARE(metricCards(r).at(1).toMap().value("reading").toMap().value("verdict").toString(),
                 QStringLiteral("Moderate"));

        // Reconnecting reads as offline here, matching the footer rule.
        QCOMPARE(metricsUnavailableText(WorkstationStatus::Connecting), QStringLiteral("VM is connecting…"));
        QCOMPARE(metricsUnavailableText(WorkstationStatus::Reconnecting), QStringLiteral("VM is offline"));
        // Each row is flattened to "label=value" so order and content are compared in one list.
        QStringList streamValues;
        for (const QVariant &row : streamQualityRows(r))
            streamValues << row.toMap().value("label").toString() + "=" + row.toMap().value("value").toString();
        // A record with no stream data gives a dash for every stream row.
        QCOMPARE(streamValues, (QStringList{"Resolution=—", "Frame Rate=—", "Bitrate=—", "Latency=—",
                                            "Connection Quality=—"}));

        QStringList security;
        // A trailing + or - encodes each row's good flag.
        for (const QVariant &row : securityRows(r, WorkstationStatus::Offline, {"Tailscale Binding", "x", false}))
            security << row.toMap().value("label").toString() + "=" + row.toMap().value("value").toString() +
                            (row.toMap().value("good").toBool() ? "+" : "-");
        // The first three rows are fixed and good. Agent authentication reads Unavailable and bad
        // while offline, and the binding row passed in is appended unchanged as the last row.
        QCOMPARE(security, (QStringList{"Connection Encryption=TLS+", "Private Network=Tailscale VPN+",
                                        "Stream Type=View · audio/control on consent+",
                                        "Agent Authentication=Unavailable-", "Tailscale Binding=x-"}));
        // Index 3 is agent authentication, which reads Verified for a connected workstation; an
        // empty binding row does not shift it.
        QCOMPARE(securityRows(r, WorkstationStatus::Connected, {}).at(3).toMap().value("value").toString(),
                 QStringLiteral("Verified"));
    }
};

// The generated main uses a core application with no GUI. The moc include is needed because this
// Q_OBJECT class is declared in the source file itself.
QTEST_GUILESS_MAIN(WorkstationPanelRulesTest)
#include "tst_workstation_panel_rules.moc"
