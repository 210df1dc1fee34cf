// The pure rules of the analytics room: time texts, summary reading, rule checks, insights, the bell's
// problems and precedence, and the dashboard's figures.

#include "console/analytics/activitysummary.h"
#include "console/analytics/categoryrules.h"
#include "console/analytics/dashboard.h"
#include "console/analytics/insights.h"
#include "console/analytics/problems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace korvane;
using namespace korvane::analytics;
using workstations::WorkstationRecord;
using workstations::WorkstationStatus;

namespace {

// Builds a bare record whose id is "id-" plus the vm name, so the problem entries below can refer
// to a machine as "id-KT-1". Every other field keeps its default unless a test sets it afterwards.
WorkstationRecord machine(const QString &vm, WorkstationStatus status, const QString &employee = {})
{
    WorkstationRecord r;
    r.id = QStringLiteral("id-") + vm;
    r.vm = vm;
    r.employee = employee;
    r.status = status;
    return r;
}

// Turns (vm, status) pairs into records with no employee, keeping their order. The insight texts
// depend on that order when they list names such as "(A, B, …)".
QList<WorkstationRecord> estate(const QList<std::pair<QString, WorkstationStatus>> &machines)
{
    QList<WorkstationRecord> list;
    for (const auto &[vm, status] : machines)
        list.append(machine(vm, status));
    return list;
}

// Reduces insights to their texts so a whole expected list can be checked with one comparison.
QStringList textsOf(const QList<Insight> &insights)
{
    QStringList texts;
    for (const Insight &i : insights)
        texts.append(i.text);
    return texts;
}

// Fixed sentences that the insight rows expect after the status lines. Every expected list holds
// at most six entries, so these appear only where the status lines leave room.
const QString Tickets = QStringLiteral(
    "All active stream connections are authorized via short-lived, server-issued tickets (fail-closed).");
const QString Consent = QStringLiteral("Two-way audio and remote control run only with owner policy AND the "
                                       "employee's revocable consent; webcam, clipboard, and file transfer are absent.");
const QString NoAlerts = QStringLiteral("No system alerts require administrator review.");

// Wraps a status and a body into an ApiResponse, so readSummary can be exercised without any
// network call.
ApiResponse answer(int status, const QByteArray &body)
{
    ApiResponse r;
    r.status = status;
    r.body = body;
    return r;
}

} // namespace

class AnalyticsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows for the two duration texts: hoursMinutes (the analytics column) and trackedTime (the
    // dashboard column). Both round to the nearest minute, with 30 s rounding up, and both clamp
    // negatives to zero. The dashboard always shows hours, while analytics omits them when they
    // are zero.
    void timeTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("analytics");
        QTest::addColumn<QString>("dashboard");
        QTest::newRow("none") << 0.0 << "0m" << "0h 0m";
        // 29 s rounds to zero minutes, yet analytics shows "<1m" instead of "0m", so non-zero time
        // never looks empty. Only a true zero gives "0m".
        QTest::newRow("29 s") << 29.0 << "<1m" << "0h 0m";
        QTest::newRow("30 s") << 30.0 << "1m" << "0h 1m";
        QTest::newRow("45 min") << 2700.0 << "45m" << "0h 45m";
        // Rounded to minutes before the split: never "1h 60m".
        QTest::newRow("7199 s") << 7199.0 << "2h 0m" << "2h 0m";
        // 26 h plus 61 min is 97260 s, which is 1621 min, or 27 h 1 min. Minutes past 60 carry
        // into the hours.
        QTest::newRow("hours and minutes") << 3600.0 * 26 + 61 * 60 << "27h 1m" << "27h 1m";
        QTest::newRow("negative") << -5.0 << "0m" << "0h 0m";
    }
    // Each formatter is compared against its own column of the current row.
    void timeTexts()
    {
        QFETCH(double, seconds);
        QTEST(hoursMinutes(seconds), "analytics");
        QTEST(trackedTime(seconds), "dashboard");
    }

    // Each share is rounded on its own: 2 of 3 is 66.7 %, which rounds to 67. A zero total yields
    // 0 for any part.
    void sharesAreRoundedOnTheirOwn()
    {
        // Three equal thirds each round to 33: the shares need not add up to 100.
        QCOMPARE(sharePercent(1, 3), 33);
        QCOMPARE(sharePercent(2, 3), 67);
        QCOMPARE(sharePercent(5, 0), 0);
    }

    // An empty error column means the read must succeed. With status 200, a malformed body, a
    // missing figure or a figure sent as text all give the generic message. A 500 passes on the
    // server's "message" member when there is one, and the generic text otherwise. topApplications
    // may be absent.
    void summaryReading_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: read
        // Only this body carries a total of 100; the test uses that total to pick this row for the
        // field-by-field checks.
        const QByteArray full = R"({"totalSeconds":100,"productiveSeconds":40,"neutralSeconds":30,
            "unproductiveSeconds":20,"unknownSeconds":10,"topApplications":[{"applicationName":"devenv","totalSeconds":60}]})";
        QTest::newRow("complete") << 200 << full << "";
        QTest::newRow("no applications member") << 200
            << QByteArray(R"({"totalSeconds":0,"productiveSeconds":0,"neutralSeconds":0,"unproductiveSeconds":0,"unknownSeconds":0})")
            << "";
        QTest::newRow("missing figure") << 200 << QByteArray(R"({"totalSeconds":100})") << "Failed to load analytics.";
        // A number quoted as a string is rejected, not converted.
        QTest::newRow("figure as text") << 200
            << QByteArray(R"({"totalSeconds":"100","productiveSeconds":0,"neutralSeconds":0,"unproductiveSeconds":0,"unknownSeconds":0})")
            << "Failed to load analytics.";
        QTest::newRow("malformed") << 200 << QByteArray(R"({"totalSeconds":10,)") << "Failed to load analytics.";
        QTest::newRow("server message") << 500 << QByteArray(R"({"message":"Analytics store offline."})")
                                        << "Analytics store offline.";
        QTest::newRow("bare 500") << 500 << QByteArray() << "Failed to load analytics.";
    }
    // Success must match an empty expected error exactly. The detailed field checks run only for
    // the "complete" row; the all-zero row only has to parse.
    void summaryReading()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // read.value is touched only after the early return has ruled out a failed read.
        const JsonRead<ActivitySummary> read = readSummary(answer(status, body));
        QCOMPARE(read.ok(), error.isEmpty());
        if (!read.ok()) {
            QCOMPARE(read.error.message, error);
            return;
        }
        if (read.value->totalSeconds == 100) {
            QCOMPARE(read.value->productiveSeconds, qint64(40));
            QCOMPARE(read.value->unknownSeconds, qint64(10));
            QCOMPARE(read.value->topApplications, (QList<ApplicationTime>{{"devenv", 60}}));
        }
    }

    // The path must start with vmId only when a workstation id is given. That id is
    // percent-encoded (space to %20, & to %26) so it cannot split the query. The bounds follow as
    // UTC timestamps with milliseconds and encoded colons, then the application limit.
    void summaryPathAsksForTheWindowAndOneWorkstation()
    {
        // A fixed UTC instant keeps the expected string independent of the machine's time zone.
        const QDateTime to(QDate(2026, 3, 9), QTime(12, 0), Qt::UTC);
        QCOMPARE(summaryPath(QString(), to.addSecs(-24 * 3600), to, 10),
                 QStringLiteral("/api/activity/summary?fromUtc=2026-03-08T12%3A00%3A00.000Z"
                                "&toUtc=2026-03-09T12%3A00%3A00.000Z&topApplications=10"));
        QVERIFY(summaryPath(QStringLiteral("vm 1&x"), to, to, 10).startsWith(
            QStringLiteral("/api/activity/summary?vmId=vm%201%26x&fromUtc=")));
    }

    // The pattern is trimmed before the two-character check and before it is sent. The priority
    // text is trimmed and parsed as an integer: empty or non-numeric input becomes 0, and
    // negatives are kept. The body is built even for rejected patterns.
    void ruleChecks_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("sentPattern");
        QTest::addColumn<int>("sentPriority");
        QTest::newRow("trimmed") << " ab " << "3" << true << "ab" << 3;
        // Both "a" and "  a  " are a single character after trimming, so both are rejected.
        QTest::newRow("one letter") << "a" << "0" << false << "a" << 0;
        QTest::newRow("one letter in spaces") << "  a  " << "0" << false << "a" << 0;
        QTest::newRow("emptied priority") << "steam" << "" << true << "steam" << 0;
        QTest::newRow("priority not a number") << "steam" << "high" << true << "steam" << 0;
        QTest::newRow("negative priority") << "steam" << " -2 " << true << "steam" << -2;
    }
    void ruleChecks()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, priority);
        QFETCH(bool, accepted);
        // A valid pattern yields no error value; an invalid one yields the message checked next.
        QCOMPARE(!patternError(pattern).has_value(), accepted);
        if (!accepted)
            QCOMPARE(*patternError(pattern), QStringLiteral("A pattern must be at least 2 characters."));
        const QJsonObject body = ruleBody(QStringLiteral("Application"), pattern, QStringLiteral("Unproductive"), priority);
        QTEST(body.value("pattern").toString(), "sentPattern");
        // The priority must reach the server as a JSON number, not as the typed text.
        QVERIFY(body.value("priority").isDouble());
        QTEST(body.value("priority").toInt(), "sentPriority");
    }

    // The first text counts connected machines against all of them ("1 of 1 VM is", "N of M VMs
    // are"). Next come lines for offline, agent error, stopped agent, update, reconnecting and
    // connecting, in that order, each singular or plural. The fixed sentences follow, and the list
    // is cut at six. The first tone is success only when a machine is connected.
    void insights_data()
    {
        QTest::addColumn<QList<WorkstationRecord>>("records");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("firstTone");

        using S = WorkstationStatus;
        QTest::newRow("empty estate") << QList<WorkstationRecord>()
                                      << QStringList{"No VMs are registered yet.", Tickets, Consent} << "warning";
        QTest::newRow("one of one") << estate({{"A", S::Connected}})
                                    << QStringList{"1 of 1 VM is currently connected and available.", Tickets, Consent,
                                                   NoAlerts}
                                    << "success";
        // Ten machines produce seven status lines: connected, offline, error, stopped, update,
        // reconnecting and connecting. The six-entry cap drops the connecting line and every fixed
        // sentence. The offline names stop after two, followed by "…".
        QTest::newRow("cut to six") << estate({{"A", S::Offline}, {"B", S::Offline}, {"C", S::Offline},
                                                {"D", S::Error}, {"E", S::AgentStopped}, {"F", S::UpdateRequired},
                                                {"G", S::Reconnecting}, {"H", S::Connecting}, {"I", S::Connected},
                                                {"J", S::Connected}})
                                    << QStringList{"2 of 10 VMs are currently connected and available.",
                                                   "3 VMs offline (A, B, …).",
                                                   "1 VM reporting an agent error and needs review.",
                                                   "1 VM has a stopped monitoring agent.",
                                                   "1 VM needs an agent update.",
                                                   "1 VM currently reconnecting."}
                                    << "success";
        QTest::newRow("plurals") << estate({{"A", S::Error}, {"B", S::Error}, {"C", S::AgentStopped},
                                            {"D", S::AgentStopped}, {"E", S::UpdateRequired},
                                            {"F", S::UpdateRequired}})
                                 << QStringList{"0 of 6 VMs are currently connected and available.",
                                                "2 VMs reporting an agent error and need review.",
                                                "2 VMs have a stopped monitoring agent.",
                                                "2 VMs need an agent update.", Tickets, Consent}
                                 << "warning";
        QTest::newRow("one offline, two connecting") << estate({{"A", S::Offline}, {"B", S::Connecting},
                                                                 {"C", S::Connecting}, {"D", S::Reconnecting}})
                                 << QStringList{"0 of 4 VMs are currently connected and available.",
                                                "1 VM offline (A).", "1 VM currently reconnecting.",
                                                "2 VMs still connecting and not yet available (B, C).", Tickets, Consent}
                                 << "warning";
    }
    // Each insight must carry an icon and one of three known tones. A failure prints the text of
    // the offending insight.
    void insights()
    {
        QFETCH(QList<WorkstationRecord>, records);
        const QList<Insight> list = insightsOf(records);
        QTEST(textsOf(list), "texts");
        QTEST(list.first().tone, "firstTone");
        for (const Insight &i : list)
            QVERIFY2(!i.icon.isEmpty() && QStringList({"success", "warning", "danger"}).contains(i.tone), qPrintable(i.text));
    }

    // Builds an estate in which every problem kind occurs. problemsOf must then return exactly one
    // problem per kind, in the order that problemKinds() gives.
    void everyProblemKindInOrder()
    {
        using S = WorkstationStatus;
        QList<WorkstationRecord> records;
        records << machine("KT-1", S::Connected, "Aisha Rahman") << machine("KT-2", S::Offline, "Jonas Becker")
                << machine("KT-3", S::AgentStopped) << machine("KT-4", S::UpdateRequired);
        // KT-5 is only in error, so it counts as vmError. KT-6 is in error with a failed capture
        // and moves to captureFailed. KT-7 is connected but failed its capture, and also counts as
        // captureFailed.
        WorkstationRecord errorOnly = machine("KT-5", S::Error);
        WorkstationRecord captureFailed = machine("KT-6", S::Error);
        captureFailed.captureState = QStringLiteral("CaptureFailed");
        captureFailed.captureDetail = QStringLiteral("Display driver reset.");
        WorkstationRecord failedWhileOnline = machine("KT-7", S::Connected);
        failedWhileOnline.captureState = QStringLiteral("CaptureFailed");
        // The three mismatch states split two ways: "Mismatch" becomes tailscaleMismatch.
        // "NotReported" and "NotRegistered" together make the two tailscaleUnverified machines.
        WorkstationRecord impostor = machine("KT-8", S::Connected);
        impostor.tailscaleMismatch = workstations::TailscaleMismatch{"198.51.100.3", QStringLiteral("Mismatch"), "2026-01-01T00:00:00Z"};
        WorkstationRecord unreported = machine("KT-9", S::Connected);
        unreported.tailscaleMismatch = workstations::TailscaleMismatch{"", QStringLiteral("NotReported"), "2026-01-01T00:00:00Z"};
        WorkstationRecord unregistered = machine("KT-10", S::Connected, "Wei Chen");
        unregistered.tailscaleMismatch =
            workstations::TailscaleMismatch{"", QStringLiteral("NotRegistered"), "2026-01-01T00:00:00Z"};
        records << errorOnly << captureFailed << failedWhileOnline << impostor << unreported << unregistered;

        ProblemInputs in;
        in.digest = digestOf(records);
        in.liveStatus = workstations::LiveStatus::Down;
        // Resolves an id to (employee, vm) from the same records. Ids with no record, such as
        // "gone-1", return nullopt, so the entry's own name or the bare id is used instead.
        in.lookup = [&records](const QString &id) -> std::optional<std::pair<QString, QString>> {
            for (const WorkstationRecord &r : records)
                if (r.id == id)
                    return std::pair{r.employee, r.vm};
            return std::nullopt;
        };
        // Naming chain: the record's employee, its workstation name, the entry's name, the id.
        in.lockedOut = {{"id-KT-1", "ignored", {}, {}}, {"id-KT-3", "ignored", {}, {}}, {"gone-1", "Ines Duarte", {}, {}},
                        {"gone-2", "", {}, {}}, {"id-KT-1", "", {}, {}}};
        // The install names its machine by the record's employee, not by the empty name in the
        // entry.
        in.installs = {{"id-KT-2", "", "setup.exe", {}}};
        // A destination is appended as "to …" only when the entry gives one. Transfers are joined
        // with commas in entry order.
        in.transfers = {{"id-KT-1", "", "src.zip", "github.com"}, {"id-KT-2", "", "notes.zip", ""}};
        in.maintenance = {{"id-KT-4", "", {}, {}}};
        in.overstays = {{"id-KT-1", {}, {}, {}}};
        in.onBreak = {{"id-KT-2", {}, {}, {}}, {"id-KT-10", {}, {}, {}}};

        // The live status is Down, so liveStatusDown is among the expected kinds.
        const QList<Problem> problems = problemsOf(in);
        QStringList kinds;
        for (const Problem &p : problems)
            kinds.append(p.kind);
        // QCOMPARE returns from the test on a mismatch, so the lookups below only run once every
        // kind is known to be present.
        QCOMPARE(kinds, problemKinds());

        // Returns the first problem of the given kind. Each kind occurs once here, so that problem
        // is the only one.
        const auto find = [&problems](const QString &kind) {
            return *std::find_if(problems.cbegin(), problems.cend(), [&](const Problem &p) { return p.kind == kind; });
        };
        // Five lockout entries list id-KT-1 twice, and the title counts 4, so duplicate ids count
        // once. KT-1 is named by its employee, overriding "ignored". KT-3 has no employee, so its
        // vm name is used. gone-1 uses the entry's name. gone-2 would fall back to its id, but it
        // is the fourth name, which becomes "and 1 more".
        const Problem lockout = find("tamperLockout");
        QCOMPARE(lockout.severity, QStringLiteral("error"));
        QCOMPARE(lockout.title, QStringLiteral("4 machines are locked for a tamper violation"));
        QCOMPARE(lockout.body, QStringLiteral("Aisha Rahman, KT-3, Ines Duarte and 1 more"));
        QCOMPARE(find("tailscaleMismatch").title, QStringLiteral("1 VM was contacted by a different computer"));
        QCOMPARE(find("tailscaleMismatch").body,
                 QStringLiteral("KT-8 — open the VM to register that computer as a new VM."));
        QCOMPARE(find("installPending").title, QStringLiteral("1 install is waiting for your approval"));
        QCOMPARE(find("installPending").body,
                 QStringLiteral("setup.exe on Jonas Becker — open the computer's Software tab to approve or deny."));
        QCOMPARE(find("fileTransferPending").title, QStringLiteral("2 zip files are waiting for your approval"));
        QCOMPARE(find("fileTransferPending").body,
                 QStringLiteral("src.zip to github.com from Aisha Rahman, notes.zip from Jonas Becker — open the "
                                "computer's Transfers tab to approve or deny."));
        QCOMPARE(find("maintenanceMode").title, QStringLiteral("1 machine has protection suspended (maintenance mode)"));
        QCOMPARE(find("maintenanceMode").body, QStringLiteral("KT-4"));
        QCOMPARE(find("tailscaleUnverified").title,
                 QStringLiteral("2 VMs' computers could not be verified by Tailscale IP"));
        QVERIFY(find("tailscaleUnverified").body.startsWith(QStringLiteral("KT-9, KT-10 — open the VM:")));
        QCOMPARE(find("breakOverstay").title, QStringLiteral("1 employee is over their break"));
        QCOMPARE(find("breakActive").title, QStringLiteral("2 employees are on a break"));
        QCOMPARE(find("breakActive").body, QStringLiteral("Jonas Becker, Wei Chen"));
        // A break in progress is informational, unlike the overstay.
        QCOMPARE(find("breakActive").severity, QStringLiteral("info"));
        QCOMPARE(find("liveStatusDown").title, QStringLiteral("Live status is not updating"));
        // An error with a failed capture is a capture failure, not an agent error.
        QCOMPARE(find("captureFailed").title, QStringLiteral("Screen capture failed on 2 machines"));
        QCOMPARE(find("captureFailed").body, QStringLiteral("KT-6, KT-7 — Display driver reset."));
        QCOMPARE(find("vmError").title, QStringLiteral("1 machine is reporting an error"));
        QCOMPARE(find("vmError").body, QStringLiteral("KT-5"));
        // An offline machine (KT-2) and one with a stopped agent (KT-3) both count as not
        // reporting. KT-4 needs an update, so it falls under agentUpdate instead.
        QCOMPARE(find("vmSilent").title, QStringLiteral("2 machines are not reporting"));
        QCOMPARE(find("vmSilent").body, QStringLiteral("KT-2, KT-3"));
        QCOMPARE(find("agentUpdate").title, QStringLiteral("1 agent needs updating"));
    }

    // One connected machine with no pending lists produces no problems. A Reconnecting live status
    // adds none either.
    void aQuietEstateHasNoProblems()
    {
        ProblemInputs in;
        in.digest = digestOf(estate({{"A", WorkstationStatus::Connected}}));
        QVERIFY(problemsOf(in).isEmpty());
        in.liveStatus = workstations::LiveStatus::Reconnecting; // only "down" is a problem
        QVERIFY(problemsOf(in).isEmpty());
    }

    // namesText shows at most three names and appends "and N more", where N is the count minus the
    // names shown. The count may exceed the list when the caller kept only the leading names.
    void namesList_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QStringList{"A"} << 1 << "A";
        QTest::newRow("three") << QStringList{"A", "B", "C"} << 3 << "A, B, C";
        QTest::newRow("four") << QStringList{"A", "B", "C", "D"} << 4 << "A, B, C and 1 more";
        // Three names kept out of ten leaves 10 − 3 = 7 more.
        QTest::newRow("kept three of ten") << QStringList{"A", "B", "C"} << 10 << "A, B, C and 7 more";
    }
    void namesList()
    {
        QFETCH(QStringList, names);
        QFETCH(int, count);
        QTEST(namesText(names, count), "text");
    }

    // The rows expect a failure to win over everything else. "loading" shows only while no
    // workstations are known, so a refresh over a known estate keeps showing its state. With no
    // problems, the state is "clear", even for an empty estate.
    void bellPrecedence_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("workstations");
        QTest::addColumn<int>("problems");
        QTest::addColumn<QString>("state");
        QTest::newRow("error before all, even with none loaded") << true << true << 0 << 0 << "error";
        QTest::newRow("error over a list") << true << false << 5 << 3 << "error";
        QTest::newRow("loading, nothing yet") << false << true << 0 << 0 << "loading";
        QTest::newRow("refreshing with workstations") << false << true << 4 << 0 << "clear";
        QTest::newRow("empty estate") << false << false << 0 << 0 << "clear";
        QTest::newRow("problems") << false << false << 4 << 2 << "list";
    }
    void bellPrecedence()
    {
        QFETCH(bool, failed);
        QFETCH(bool, loading);
        QFETCH(int, workstations);
        QFETCH(int, problems);
        QTEST(panelStateOf(failed, loading, workstations, problems), "state");
    }

    // Per the rows, the first three figures are connected machines, all machines and the connected
    // share rounded to one decimal (2 of 6 gives 33.3). The last figure counts distinct employees.
    // The trend is "up" from 60 % upward, "down" below 60 %, and empty when there are no machines.
    void dashboardFigures_data()
    {
        QTest::addColumn<QList<WorkstationRecord>>("records");
        QTest::addColumn<DashboardFigures>("figures");
        QTest::addColumn<QString>("trend");
        using S = WorkstationStatus;
        QTest::newRow("empty estate") << QList<WorkstationRecord>() << DashboardFigures{} << "";
        QTest::newRow("trend up at exactly 60")
            << estate({{"A", S::Connected}, {"B", S::Connected}, {"C", S::Connected}, {"D", S::Offline}, {"E", S::Connecting}})
            << DashboardFigures{3, 5, 60.0, 0, 1, 0} << "up";
        QTest::newRow("trend down below 60")
            << estate({{"A", S::Connected}, {"B", S::Connected}, {"C", S::Error}, {"D", S::AgentStopped},
                       {"E", S::UpdateRequired}, {"F", S::Reconnecting}})
            << DashboardFigures{2, 6, 33.3, 3, 1, 0} << "down";
        // " Ann Lee " matches "Ann Lee" once trimmed, and the empty name is skipped, which leaves
        // two people.
        QList<WorkstationRecord> people = {machine("A", S::Connected, "Ann Lee"), machine("B", S::Offline, " Ann Lee "),
                                           machine("C", S::Connected, ""), machine("D", S::Connected, "Bob")};
        QTest::newRow("distinct people") << people << DashboardFigures{3, 4, 75.0, 0, 0, 2} << "up";
    }
    // The records pass through digestOf first, just as problemsOf receives them.
    void dashboardFigures()
    {
        QFETCH(QList<WorkstationRecord>, records);
        const DashboardFigures figures = figuresOf(digestOf(records));
        QTEST(figures, "figures");
        QTEST(trendOf(figures), "trend");
    }

    // Search must match, ignoring case, on part of the employee, vm name, department, vm id or
    // address, but never on the operating system. firstNameOf takes the first word after trimming
    // and falls back to "there" for a blank name.
    void dashboardSearchSkipsTheOperatingSystem()
    {
        WorkstationRecord r = machine("KT-ENG-01", WorkstationStatus::Connected, "Aisha Rahman");
        r.dept = QStringLiteral("Engineering");
        r.vmId = QStringLiteral("VM-1001");
        r.ip = QStringLiteral("100.64.0.2");
        r.os = QStringLiteral("Windows 11 Pro");
        for (const char *needle : {"aisha", "kt-eng", "engin", "vm-1001", "100.64.0"})
            QVERIFY2(matchesDashboardSearch(r, QString::fromLatin1(needle)), needle);
        QVERIFY(!matchesDashboardSearch(r, QStringLiteral("windows")));
        QCOMPARE(firstNameOf(QStringLiteral("  Maria   del Mar ")), QStringLiteral("Maria"));
        QCOMPARE(firstNameOf(QStringLiteral("  ")), QStringLiteral("there"));
    }
};

// These declarations let QTest data columns hold the record list and the figures struct.
Q_DECLARE_METATYPE(QList<WorkstationRecord>)
Q_DECLARE_METATYPE(DashboardFigures)

QTEST_GUILESS_MAIN(AnalyticsRulesTest)
#include "tst_analytics_rules.moc"
