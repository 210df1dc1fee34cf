/*
 * Covers the pure rules behind workstation records: server status strings, JSON records, status
 * and break events, identity warnings and their chips, page planning, fleet health, search,
 * utilisation readings and break durations. Most tests are data-driven: a _data function lists
 * rows, and the matching function fetches each column and compares one result. serverRecord gives
 * a full baseline record that several tests copy and alter before mapping it with
 * recordFromServer.
 */
#include "console/workstations/breaks.h"
#include "console/workstations/estateloader.h"
#include "console/workstations/identitywarning.h"
#include "console/workstations/readings.h"
#include "console/workstations/workstationrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvane::workstations;

// Declaring the optional types as metatypes lets them serve as QTest data columns and be compared
// with QCOMPARE.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Parses JSON text into an object. Text whose top level is not an object gives an empty object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Baseline server record: Online, with a capture state but a null detail and null memory, and one
// display. Its Tailscale verification time is an hour before its last-seen time, which the
// identity-warning rows compare against.
QJsonObject serverRecord()
{
    return json(R"({
        "id": "vm-1", "name": "FIN-WS-01", "vmCode": "VM-001", "employeeName": "ada lovelace king",
        "department": "Finance", "organizationId": "org-1", "tailscaleAddress": "100.64.0.1",
        "operatingSystem": "Windows 11 Pro", "agentVersion": "2.4.1", "status": "Online",
        "captureState": "PausedLocked", "captureDetail": null, "cpuPercent": 12.6, "memoryPercent": null,
        "lastSeenUtc": "2026-03-01T10:00:00Z",
        "displays": [{"id": "d1", "displayIndex": 0, "friendlyName": "Dell", "width": 1920, "height": 1080}],
        "enrollmentState": "Enrolled", "tailscaleVerifiedUtc": "2026-03-01T09:00:00Z",
        "reportedTailscaleAddresses": "100.64.0.1"
    })");
}

} // namespace

class WorkstationRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row maps a server string to the console value, label and tone, and says whether the
    // indicator pulses. In these rows only the two connecting states pulse.
    void statusMapping_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("pulses");
        QTest::newRow("Online") << "Online"
                                << "connected"
                                << "Connected"
                                << "success" << false;
        QTest::newRow("Connecting") << "Connecting"
                                    << "connecting"
                                    << "Connecting"
                                    << "warning" << true;
        QTest::newRow("Reconnecting") << "Reconnecting"
                                      << "reconnecting"
                                      << "Reconnecting"
                                      << "warning" << true;
        QTest::newRow("AgentStopped") << "AgentStopped"
                                      << "agentStopped"
                                      << "Agent Stopped"
                                      << "neutral" << false;
        QTest::newRow("UpdateRequired") << "UpdateRequired"
                                        << "updateRequired"
                                        << "Update Required"
                                        << "info" << false;
        QTest::newRow("Error") << "Error"
                               << "error"
                               << "Error"
                               << "danger" << false;
        // The server string "Offline" is not recognised, yet it still lands on offline through the
        // fallback, as empty and wrongly cased strings do.
        QTest::newRow("Offline is not a known value") << "Offline"
                                                      << "offline"
                                                      << "Offline"
                                                      << "danger" << false;
        QTest::newRow("empty") << ""
                               << "offline"
                               << "Offline"
                               << "danger" << false;
        QTest::newRow("case matters") << "online"
                                      << "offline"
                                      << "Offline"
                                      << "danger" << false;
    }
    void statusMapping()
    {
        QFETCH(QString, server);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        QFETCH(bool, pulses);
        const WorkstationStatus status = statusFromServer(server);
        QCOMPARE(statusValue(status), value);
        QCOMPARE(statusLabel(status), label);
        QCOMPARE(statusTone(status), tone);
        QCOMPARE(statusPulses(status), pulses);
        // statusFromValue reverses statusValue, so each console value maps back to the status it
        // came from.
        QCOMPARE(statusFromValue(value), std::optional(status));
    }

    // Only states that need a remark get a label. Capturing and unknown states give an empty
    // string.
    void captureLabels()
    {
        QCOMPARE(captureStateLabel("PausedLocked"), QStringLiteral("Paused — screen locked"));
        QCOMPARE(captureStateLabel("CaptureFailed"), QStringLiteral("Capture failed"));
        QCOMPARE(captureStateLabel("Starting"), QStringLiteral("Starting…"));
        QCOMPARE(captureStateLabel("Capturing"), QString());
        QCOMPARE(captureStateLabel("Something"), QString());
    }

    // Initials are the upper-cased first letters of the first two blank-separated pieces after
    // trimming, so a third word is ignored.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("one word") << "Ada"
                                  << "A";
        QTest::newRow("three lower-case words") << "ada lovelace king"
                                                << "AL";
        QTest::newRow("surrounding blanks") << "  grace hopper "
                                            << "GH";
        // Splitting on single spaces makes the second piece empty, so only one letter remains.
        QTest::newRow("double space: empty second piece") << "grace  hopper"
                                                          << "G";
        // A question mark is returned when no letter can be taken.
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("blanks only") << "   "
                                     << "?";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(initialsOf(name), initials);
    }

    // A full record maps field by field. Fields the server does not send, such as email and
    // network, become a dash or stay unset.
    void aServerRecordMapsToTheConsoleRecord()
    {
        const WorkstationRecord r = recordFromServer(serverRecord());
        QCOMPARE(r.id, QStringLiteral("vm-1"));
        QCOMPARE(r.employee, QStringLiteral("ada lovelace king"));
        QCOMPARE(r.initials, QStringLiteral("AL"));
        QCOMPARE(r.dept, QStringLiteral("Finance"));
        QCOMPARE(r.email, QStringLiteral("—"));
        QCOMPARE(r.vm, QStringLiteral("FIN-WS-01"));
        QCOMPARE(r.vmId, QStringLiteral("VM-001"));
        QCOMPARE(r.ip, QStringLiteral("100.64.0.1"));
        QCOMPARE(r.os, QStringLiteral("Windows 11 Pro"));
        QCOMPARE(r.agent, QStringLiteral("2.4.1"));
        QCOMPARE(r.status, WorkstationStatus::Connected);
        QCOMPARE(r.captureState, std::optional<QString>("PausedLocked"));
        QCOMPARE(r.captureDetail, std::nullopt);
        QCOMPARE(r.cpu, std::optional<double>(12.6));
        QCOMPARE(r.ram, std::nullopt);
        QCOMPARE(r.net, std::nullopt);
        QCOMPARE(r.netLabel, QStringLiteral("—"));
        QCOMPARE(r.lastSeenUtc, std::optional<QString>("2026-03-01T10:00:00Z"));
        // Checks only that the formatted last-seen text carries the year and is not Never, rather
        // than its exact wording.
        QVERIFY(r.lastSeen() != QStringLiteral("Never") && r.lastSeen().contains("2026"));
        QCOMPARE(r.displays.size(), 1);
        QCOMPARE(r.displays.first(), (DisplayInfo{"d1", 0, "Dell", 1920, 1080}));
        QCOMPARE(r.enrollmentState, QStringLiteral("Enrolled"));
        QCOMPARE(r.tailscaleVerifiedUtc, std::optional<QString>("2026-03-01T09:00:00Z"));
        QCOMPARE(r.reportedTailscaleAddresses, std::optional<QString>("100.64.0.1"));
        QVERIFY(!r.tailscaleMismatch);

        // A numeric id is turned into text. A record with only id and status falls back to
        // defaults: Never, a question mark, no displays and no verification time.
        const WorkstationRecord bare = recordFromServer(json(R"({"id": 42, "status": "Online"})"));
        QCOMPARE(bare.id, QStringLiteral("42"));
        QCOMPARE(bare.lastSeen(), QStringLiteral("Never"));
        QCOMPARE(bare.initials, QStringLiteral("?"));
        QVERIFY(bare.displays.isEmpty());
        QCOMPARE(bare.tailscaleVerifiedUtc, std::nullopt);
    }

    // The baseline carries CaptureFailed with a detail. Each row applies one event and lists the
    // status, capture state, detail and last-seen value that should result.
    void statusEventsKeepOrClearFields_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("captureState");
        QTest::addColumn<std::optional<QString>>("captureDetail");
        QTest::addColumn<std::optional<QString>>("lastSeenUtc");

        const std::optional<QString> failed("CaptureFailed"), detail("GPU lost"),
            seen("2026-03-01T10:00:00Z");
        // An event without a captureState key leaves both the capture state and the detail alone.
        QTest::newRow("no capture state: both kept")
            << QByteArray(R"({"id":"vm-1","status":"Online"})") << "connected" << failed << detail << seen;
        // A captureState key replaces the state even when it is null. The detail is cleared unless
        // the event sends one with it.
        QTest::newRow("capture state null: both cleared")
            << QByteArray(R"({"id":"vm-1","status":"Online","captureState":null,"captureDetail":null})")
            << "connected" << std::optional<QString>() << std::optional<QString>() << seen;
        QTest::newRow("capture state without detail: detail cleared")
            << QByteArray(R"({"id":"vm-1","status":"Online","captureState":"Capturing"})") << "connected"
            << std::optional<QString>("Capturing") << std::optional<QString>() << seen;
        QTest::newRow("new last seen")
            << QByteArray(R"({"id":"vm-1","status":"Error","lastSeenUtc":"2026-03-02T08:30:00Z"})") << "error"
            << failed << detail << std::optional<QString>("2026-03-02T08:30:00Z");
        // An unknown status in an event falls back to offline, as it does when a record is first
        // mapped.
        QTest::newRow("unknown status goes offline")
            << QByteArray(R"({"id":"vm-1","status":"Asleep"})") << "offline" << failed << detail << seen;
    }
    void statusEventsKeepOrClearFields()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, captureState);
        QFETCH(std::optional<QString>, captureDetail);
        QFETCH(std::optional<QString>, lastSeenUtc);

        QJsonObject server = serverRecord();
        server["captureState"] = "CaptureFailed";
        server["captureDetail"] = "GPU lost";
        const WorkstationRecord before = recordFromServer(server);
        const WorkstationRecord after = withStatusEvent(before, QJsonDocument::fromJson(event).object());
        QCOMPARE(statusValue(after.status), status);
        QCOMPARE(after.captureState, captureState);
        QCOMPARE(after.captureDetail, captureDetail);
        QCOMPARE(after.lastSeenUtc, lastSeenUtc);
        // The displayed last-seen text is recomputed from the new lastSeenUtc and matches
        // lastSeenText for that value.
        QCOMPARE(after.lastSeen(), lastSeenText(lastSeenUtc));
        if (lastSeenUtc == before.lastSeenUtc)
            QCOMPARE(after.lastSeen(), before.lastSeen());
        // Nothing else moves.
        WorkstationRecord rest = after;
        rest.status = before.status;
        rest.captureState = before.captureState;
        rest.captureDetail = before.captureDetail;
        rest.lastSeenUtc = before.lastSeenUtc;
        QCOMPARE(rest, before);
    }

    // Rows add mismatch fields to the baseline. A warning exists only when its time is present and
    // non-empty. Its chip then depends on the verdict, on any dismissal and on whether the warning
    // predates the record's verification.
    void identityWarnings_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<std::optional<QString>>("verdict");
        QTest::addColumn<QString>("chip");

        QTest::newRow("no warning time: no warning")
            << QByteArray(R"({"mismatchedTailscaleVerdict":"Mismatch"})") << false << std::optional<QString>()
            << "";
        QTest::newRow("empty warning time: no warning")
            << QByteArray(R"({"mismatchedTailscaleUtc":""})") << false << std::optional<QString>() << "";
        QTest::newRow("mismatch")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T10:00:00Z","mismatchedTailscaleVerdict":"Mismatch",
                "mismatchedTailscaleAddresses":"100.70.1.2"})")
            << true << std::optional<QString>("Mismatch") << "IP MISMATCH";
        // An unknown verdict becomes no verdict, and the chip then depends on the addresses: with
        // addresses it reads as a mismatch, without them as unverified.
        QTest::newRow("unknown verdict stays a warning without verdict, addresses make it a mismatch")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T10:00:00Z","mismatchedTailscaleVerdict":"Weird",
                "mismatchedTailscaleAddresses":"100.70.1.2"})")
            << true << std::optional<QString>() << "IP MISMATCH";
        QTest::newRow("unknown verdict without addresses reads as not reported")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T10:00:00Z","mismatchedTailscaleVerdict":"Weird"})")
            << true << std::optional<QString>() << "IP UNVERIFIED";
        QTest::newRow("not registered")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T10:00:00Z","mismatchedTailscaleVerdict":"NotRegistered"})")
            << true << std::optional<QString>("NotRegistered") << "NO TAILSCALE IP";
        // A dismissal time keeps the warning but removes its chip.
        QTest::newRow("dismissed: no chip")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T10:00:00Z","mismatchedTailscaleVerdict":"Mismatch",
                "mismatchedTailscaleDismissedUtc":"2026-03-01T11:00:00Z"})")
            << true << std::optional<QString>("Mismatch") << "";
        // This warning is older than the record's verification time, so a NotReported verdict no
        // longer shows a chip, while the Mismatch row below still does.
        QTest::newRow("verified since: not reported clears")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T08:00:00Z","mismatchedTailscaleVerdict":"NotReported"})")
            << true << std::optional<QString>("NotReported") << "";
        QTest::newRow("verified since: a mismatch stands")
            << QByteArray(
                   R"({"mismatchedTailscaleUtc":"2026-03-01T08:00:00Z","mismatchedTailscaleVerdict":"Mismatch"})")
            << true << std::optional<QString>("Mismatch") << "IP MISMATCH";
    }
    void identityWarnings()
    {
        QFETCH(QByteArray, fields);
        QFETCH(bool, exists);
        QFETCH(std::optional<QString>, verdict);
        QFETCH(QString, chip);
        QJsonObject server = serverRecord(); // verified at 09:00
        const QJsonObject extra = QJsonDocument::fromJson(fields).object();
        // Extra fields overwrite matching baseline keys and add new ones.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            server.insert(it.key(), it.value());
        const WorkstationRecord record = recordFromServer(server);
        QCOMPARE(record.tailscaleMismatch.has_value(), exists);
        if (exists)
            QCOMPARE(record.tailscaleMismatch->verdict, verdict);
        const auto shown = identityChipOf(record);
        // A missing chip compares as an empty string, which is what the rows with no chip expect.
        QCOMPARE(shown ? shown->text : QString(), chip);
    }

    // The hint names the reported addresses in parentheses when there are any and leaves the
    // parentheses out when they are empty. The code in it comes from vmCode.
    void theMismatchChipNamesTheAddresses()
    {
        QJsonObject server = serverRecord();
        server["mismatchedTailscaleUtc"] = "2026-03-01T10:00:00Z";
        server["mismatchedTailscaleVerdict"] = "Mismatch";
        server["mismatchedTailscaleAddresses"] = "100.70.1.2";
        QCOMPARE(
            identityChipOf(recordFromServer(server))->hint,
            QStringLiteral(
                "A different computer (100.70.1.2) tried to connect as VM-001 — open the VM for details"));
        server["mismatchedTailscaleAddresses"] = "";
        QCOMPARE(identityChipOf(recordFromServer(server))->hint,
                 QStringLiteral("A different computer tried to connect as VM-001 — open the VM for details"));
    }

    // planPages divides the total by the page size and rounds up, so 401 over 200 gives 3. A
    // missing or zero page size falls back to 200, so 450 gives 3. The server's own 100 gives 5
    // for 450, and a missing or negative total gives no pages.
    void paging_data()
    {
        QTest::addColumn<QByteArray>("firstPage");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("pageCount");
        QTest::newRow("nothing") << QByteArray(R"({"items":[],"totalCount":0,"pageSize":200})") << 200 << 0;
        QTest::newRow("exactly one page") << QByteArray(R"({"totalCount":200,"pageSize":200})") << 200 << 1;
        QTest::newRow("rounded up") << QByteArray(R"({"totalCount":401,"pageSize":200})") << 200 << 3;
        QTest::newRow("missing page size") << QByteArray(R"({"totalCount":450})") << 200 << 3;
        QTest::newRow("zero page size") << QByteArray(R"({"totalCount":450,"pageSize":0})") << 200 << 3;
        QTest::newRow("server's smaller page")
            << QByteArray(R"({"totalCount":450,"pageSize":100})") << 100 << 5;
        QTest::newRow("missing total") << QByteArray(R"({"pageSize":200})") << 200 << 0;
        QTest::newRow("negative total") << QByteArray(R"({"totalCount":-5})") << 200 << 0;
    }
    void paging()
    {
        QFETCH(QByteArray, firstPage);
        QFETCH(int, pageSize);
        QFETCH(int, pageCount);
        const PagePlan plan = planPages(QJsonDocument::fromJson(firstPage).object());
        QCOMPARE(plan.pageSize, pageSize);
        QCOMPARE(plan.pageCount, pageCount);
    }

    // Fleet health reports the most pressing group only. Errors, stopped agents and needed updates
    // come first as danger, then offline as warning, then connecting and reconnecting as warning.
    // Otherwise every VM is healthy and the tone is success, and an empty list is neutral.
    void fleetHealth_data()
    {
        using S = WorkstationStatus;
        QTest::addColumn<QList<WorkstationStatus>>("statuses");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        QTest::newRow("none") << QList<S>{} << "No VMs enrolled"
                              << "neutral";
        // One needs attention, so the offline VM in the same list is not mentioned.
        QTest::newRow("one attention beats offline")
            << QList<S>{S::Offline, S::AgentStopped, S::Connected} << "1 needs attention"
            << "danger";
        QTest::newRow("attention counts error, stopped, update")
            << QList<S>{S::Error, S::AgentStopped, S::UpdateRequired} << "3 need attention"
            << "danger";
        QTest::newRow("offline beats connecting")
            << QList<S>{S::Offline, S::Offline, S::Connecting} << "2 offline"
            << "warning";
        QTest::newRow("connecting and reconnecting")
            << QList<S>{S::Connecting, S::Reconnecting, S::Connected} << "2 connecting"
            << "warning";
        // The wording follows the count: one VM gives a singular label, more give the plural.
        QTest::newRow("one healthy") << QList<S>{S::Connected} << "1 VM healthy"
                                     << "success";
        QTest::newRow("all healthy") << QList<S>{S::Connected, S::Connected} << "2 VMs healthy"
                                     << "success";
    }
    void fleetHealth()
    {
        QFETCH(QList<WorkstationStatus>, statuses);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        QCOMPARE(fleetHealthOf(statuses), (FleetHealth{label, tone}));
    }

    // Search compares the trimmed needle, ignoring case, with the employee, VM name, department,
    // code, operating system and address. A blank needle matches every record.
    void searchMatching_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty matches all") << "" << true;
        QTest::newRow("blanks only match all") << "   " << true;
        QTest::newRow("employee, any case, trimmed") << "  LOVELACE " << true;
        QTest::newRow("vm name") << "fin-ws" << true;
        QTest::newRow("department") << "finance" << true;
        QTest::newRow("vm code") << "vm-001" << true;
        QTest::newRow("operating system") << "windows 11" << true;
        QTest::newRow("address") << "100.64" << true;
        // The agent version is in the record but not among the searched fields.
        QTest::newRow("agent version is not searched") << "2.4.1" << false;
        QTest::newRow("no match") << "marketing" << false;
    }
    void searchMatching()
    {
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(matchesSearch(recordFromServer(serverRecord()), searchNeedle(search)), matches);
    }

    // A record with no text fields matches only the blank search.
    void aMissingValueMatchesNothing()
    {
        const WorkstationRecord bare = recordFromServer(json(R"({"id":"x","status":"Online"})"));
        QVERIFY(!matchesSearch(bare, searchNeedle("a")));
        QVERIFY(matchesSearch(bare, searchNeedle("")));
    }

    // Rows give the value, whether it is read as CPU or memory, and the expected text, bar width,
    // tone and verdict.
    void utilisation_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<bool>("cpu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("absent") << std::optional<double>() << true << "—" << 0 << ""
                                << "Not reported";
        QTest::newRow("cpu 80 is moderate") << std::optional(80.0) << true << "80%" << 80 << "warning"
                                            << "Moderate";
        // Rounding happens before the thresholds: 80.5 becomes 81, which is high, while CPU at 80
        // is still moderate.
        QTest::newRow("cpu 80.5 rounds to 81: high") << std::optional(80.5) << true << "81%" << 81 << "danger"
                                                     << "High";
        QTest::newRow("cpu 60 is normal") << std::optional(60.0) << true << "60%" << 60 << "info"
                                          << "Normal";
        QTest::newRow("ram 85 is moderate") << std::optional(85.0) << false << "85%" << 85 << "warning"
                                            << "Moderate";
        // Memory thresholds sit higher than CPU: 85 is moderate and 86 is high.
        QTest::newRow("ram 86 is high") << std::optional(86.0) << false << "86%" << 86 << "danger"
                                        << "High";
        QTest::newRow("ram 70 is normal") << std::optional(70.0) << false << "70%" << 70 << "info"
                                          << "Normal";
        // The bar is clamped to the 0 to 100 range, while the text keeps the rounded value as it
        // is.
        QTest::newRow("over 100 clamps the bar") << std::optional(130.0) << true << "130%" << 100 << "danger"
                                                 << "High";
        QTest::newRow("negative clamps the bar") << std::optional(-3.0) << true << "-3%" << 0 << "info"
                                                 << "Normal";
    }
    void utilisation()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(bool, cpu);
        QFETCH(QString, text);
        QFETCH(int, bar);
        QFETCH(QString, tone);
        QFETCH(QString, verdict);
        const UtilisationReading reading = cpu ? readCpu(value) : readRam(value);
        QCOMPARE(reading.text, text);
        QCOMPARE(reading.barPercent, bar);
        QCOMPARE(reading.tone, tone);
        QCOMPARE(reading.verdict, verdict);
    }

    // Durations round to the nearest minute, and anything under 60 seconds reads as under a
    // minute. From an hour on, hours are shown with the remaining minutes, and zero minutes are
    // left out.
    void breakDurations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "under 1 min";
        QTest::newRow("59 s") << 59.0 << "under 1 min";
        QTest::newRow("60 s") << 60.0 << "1 min";
        QTest::newRow("89 s rounds down") << 89.0 << "1 min";
        // 90 seconds is 1.5 minutes, which rounds up to 2.
        QTest::newRow("90 s rounds up") << 90.0 << "2 min";
        QTest::newRow("an hour") << 3600.0 << "1 h";
        QTest::newRow("hour and minutes") << 3900.0 << "1 h 5 min";
        // 3570 seconds is 59.5 minutes, which rounds to 60 and so prints as one hour.
        QTest::newRow("59.5 minutes round to an hour") << 3570.0 << "1 h";
    }
    void breakDurations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(breakDurationText(seconds), text);
    }

    // Started, Overstay and Ended events are applied in turn to an empty summary, and each call
    // returns the updated summary.
    void breakEventsAndNotices()
    {
        const QJsonObject started = json(R"({"kind":"Started","virtualMachineId":"vm-1","who":"Ada",
            "startedUtc":"2026-03-01T10:00:00Z","plannedDurationSeconds":900,"elapsedSeconds":0})");
        const QJsonObject overstay = json(R"({"kind":"Overstay","virtualMachineId":"vm-1","who":"Ada",
            "startedUtc":"2026-03-01T10:00:00Z","plannedDurationSeconds":900,"elapsedSeconds":1500})");
        const QJsonObject ended = json(R"({"kind":"Ended","virtualMachineId":"vm-1","who":"Ada"})");

        BreakSummary summary;
        summary = withBreakEvent(summary, started);
        QVERIFY(summary.onBreak);
        QCOMPARE(summary.activeBreakStartedUtc, std::optional<QString>("2026-03-01T10:00:00Z"));
        QCOMPARE(summary.activeBreakPlannedSeconds, 900);
        QVERIFY(!summary.activeBreakIsOverstay);
        // Overstay keeps the break active and marks it as overstaying.
        summary = withBreakEvent(summary, overstay);
        QVERIFY(summary.onBreak);
        QVERIFY(summary.activeBreakIsOverstay);
        // Ended clears the active-break fields, including the overstay flag.
        summary = withBreakEvent(summary, ended);
        QVERIFY(!summary.onBreak);
        QCOMPARE(summary.activeBreakStartedUtc, std::nullopt);
        QVERIFY(!summary.activeBreakIsOverstay);

        QCOMPARE(breakNoticeFor(started)->title, QStringLiteral("Break started"));
        // 900 planned seconds show as 15 min.
        QCOMPARE(breakNoticeFor(started)->body, QStringLiteral("Ada started a 15 min break"));
        QCOMPARE(breakNoticeFor(overstay)->title, QStringLiteral("Break running over"));
        // 1500 elapsed seconds read as 25 min, shown beside the planned 15.
        QCOMPARE(breakNoticeFor(overstay)->body, QStringLiteral("Ada — on break 25 min (planned 15 min)"));
        // An Ended event produces no notice.
        QVERIFY(!breakNoticeFor(ended));
    }
};

QTEST_GUILESS_MAIN(WorkstationRulesTest)
#include "tst_workstation_rules.moc"
