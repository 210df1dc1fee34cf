// The workstation endpoints over real loopback HTTP: paging, the record, presence, deletion, the break
// summary and who may see and do what.

#include "democlient.h"

#include "demo/estaterecords.h"
#include "demo/simulation.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace korvane::demo;
using namespace korvane::demo::test;

namespace {
// Every status a workstation record may report; recordsFollowTheServerRecord also requires the
// seeded estate to show all seven.
const QStringList Statuses = {"Online",       "Connecting",     "Reconnecting", "Offline",
                              "AgentStopped", "UpdateRequired", "Error"};
// The allowed capture states; captureState may also be JSON null.
const QStringList CaptureStates = {"Capturing", "Starting", "PausedLocked", "CaptureFailed"};

// True only for a string that parses as an ISO date with optional milliseconds; null, missing and
// numbers are all false.
bool isIsoTime(const QJsonValue &value)
{
    return value.isString() && QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid();
}

// Checks one record against the server's workstation record; returns what is wrong, or nothing.
QString recordProblem(const QJsonObject &r)
{
    // These fields must be present as text; a missing key is undefined and fails too.
    for (const char *key : {"id", "name", "vmCode", "employeeName", "department", "tailscaleAddress",
                            "operatingSystem", "agentVersion", "status", "enrollmentState"}) {
        if (!r.value(QLatin1String(key)).isString())
            return QStringLiteral("%1 is not text").arg(QLatin1String(key));
    }
    // The agent version must be exactly three dot-separated numbers, e.g. 1.4.2; a fourth part or
    // a suffix fails.
    if (!QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
             .match(r.value("agentVersion").toString())
             .hasMatch())
        return QStringLiteral("agentVersion");
    if (!Statuses.contains(r.value("status").toString()))
        return QStringLiteral("status");
    const QJsonValue capture = r.value("captureState");
    if (!capture.isNull() && !CaptureStates.contains(capture.toString()))
        return QStringLiteral("captureState");
    // These may be null, missing or text; any other type fails.
    for (const char *key : {"organizationId", "captureDetail", "reportedTailscaleAddresses"}) {
        const QJsonValue v = r.value(QLatin1String(key));
        if (!v.isNull() && !v.isUndefined() && !v.isString())
            return QLatin1String(key);
    }
    // Null is allowed for a machine that never reported, but a missing key is undefined, not null,
    // so it fails; values must be numbers from 0 to 100.
    for (const char *key : {"cpuPercent", "memoryPercent"}) {
        const QJsonValue v = r.value(QLatin1String(key));
        if (!v.isNull() && (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 100))
            return QLatin1String(key);
    }
    // Null is allowed; a missing key or a string that is not an ISO time fails.
    for (const char *key : {"lastSeenUtc", "tailscaleVerifiedUtc"}) {
        const QJsonValue v = r.value(QLatin1String(key));
        if (!v.isNull() && !isIsoTime(v))
            return QLatin1String(key);
    }
    // A missing displays key gives an empty array and passes; each display present needs text ids
    // and names, a numeric index and positive width and height.
    const QJsonArray displays = r.value("displays").toArray();
    for (const QJsonValue &d : displays) {
        const QJsonObject o = d.toObject();
        if (!o.value("id").isString() || !o.value("friendlyName").isString() ||
            !o.value("displayIndex").isDouble() || o.value("width").toInt() <= 0 ||
            o.value("height").toInt() <= 0)
            return QStringLiteral("displays");
    }
    // The warning fields come together or not at all.
    if (r.contains("mismatchedTailscaleUtc")) {
        // When the time is present, verdict and refused flag must be there with the right types.
        if (!isIsoTime(r.value("mismatchedTailscaleUtc")) ||
            !r.value("mismatchedTailscaleVerdict").isString() ||
            !r.value("mismatchedTailscaleRefused").isBool())
            return QStringLiteral("identity warning");
    } else if (r.contains("mismatchedTailscaleVerdict")) {
        return QStringLiteral("warning fields without a time");
    }
    // The list must leave this out; singleRecordAddsTheCapturedScreenSize shows it only on the
    // single record.
    if (r.contains("sourceResolution"))
        return QStringLiteral("sourceResolution belongs to the single record");
    // An empty string means the record passed every check.
    return QString();
}
} // namespace

// Each test gets a fresh server in init() and bearer tokens for four seeded administrators;
// helpers look records up by name through the Super Administrator, who sees every organisation.
class DemoEstateTest : public QObject {
    Q_OBJECT
private:
    DemoSettings m_settings;
    std::unique_ptr<DemoServer> m_server;
    // Keys are "super", "admin", "monitor" and "restricted", set in init().
    QHash<QString, QByteArray> m_tokens; // by role row name

    QString base() const { return m_server->baseUrl(); }
    QByteArray token(const QString &who) const { return m_tokens.value(who); }
    // A new client per call, so no cookie or other state is carried between requests.
    Answer get(const QString &who, const QString &path)
    {
        return DemoClient(base()).getWithToken(path, token(who));
    }
    QJsonArray allRecords(const QString &who)
    {
        // A page size of 200 holds the whole seeded estate of 13 on one page.
        return get(who, QStringLiteral("/api/vms?page=1&pageSize=200")).json().value("items").toArray();
    }
    QJsonObject recordNamed(const QString &name)
    {
        // Looked up as the Super Administrator so machines in every organisation are found.
        const QJsonArray items = allRecords(QStringLiteral("super"));
        for (const QJsonValue &v : items) {
            if (v.toObject().value("name").toString() == name)
                return v.toObject();
        }
        return {};
    }
    // Gives an empty id when no record has that name; tests that need the id check it or fail
    // later on a 404.
    QString idOf(const QString &name) { return recordNamed(name).value("id").toString(); }

private Q_SLOTS:
    // Set once before any test, so every server started in init() takes this value.
    void initTestCase() { m_settings.simulateIntervalMs = 0; }
    void init()
    {
        m_server = startServer(m_settings);
        // accessToken signs each seeded administrator in against this server; tokens from an
        // earlier server would be refused.
        m_tokens.insert(QStringLiteral("super"), accessToken(base(), m_settings.superAdministrator));
        m_tokens.insert(QStringLiteral("admin"), accessToken(base(), m_settings.administrator));
        m_tokens.insert(QStringLiteral("monitor"), accessToken(base(), m_settings.monitor));
        m_tokens.insert(QStringLiteral("restricted"), accessToken(base(), m_settings.restricted));
        // An empty token means a seeded sign-in failed, which would break every later request.
        for (const QByteArray &t : std::as_const(m_tokens))
            QVERIFY(!t.isEmpty());
    }
    void cleanup() { m_server.reset(); }

    // Rows give the role key and how many records that role may see: all 13 for the Super
    // Administrator, 12 for roles limited to their own organisation.
    void pagesCoverTheVisibleEstateOnce_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("total");
        // The Super Administrator sees every organisation; the others only their own (one machine is in
        // Lisbon).
        QTest::newRow("super administrator") << "super" << 13;
        QTest::newRow("administrator") << "admin" << 12;
        QTest::newRow("read-only monitor") << "monitor" << 12;
    }
    void pagesCoverTheVisibleEstateOnce()
    {
        QFETCH(QString, who);
        QFETCH(int, total);
        QSet<QString> ids;
        const int pageSize = 5;
        // Rounds up: 13 records at 5 per page is 3 pages, 12 is also 3.
        const int pages = (total + pageSize - 1) / pageSize;
        // Goes one page past the last, which must answer 200 with no items rather than an error.
        for (int page = 1; page <= pages + 1; ++page) {
            const Answer answer =
                get(who, QStringLiteral("/api/vms?page=%1&pageSize=%2").arg(page).arg(pageSize));
            QCOMPARE(answer.status, 200);
            const QJsonObject body = answer.json();
            QCOMPARE(body.value("totalCount").toInt(), total);
            QCOMPARE(body.value("pageSize").toInt(), pageSize);
            QCOMPARE(body.value("page").toInt(), page);
            const QJsonArray items = body.value("items").toArray();
            // For 13: pages 1 and 2 hold 5, page 3 holds 13 - 2 * 5 = 3 and page 4 holds 0; for
            // 12, page 3 holds 2.
            const int expected = page < pages ? pageSize : page == pages ? total - (pages - 1) * pageSize : 0;
            QCOMPARE(items.size(), expected);
            for (const QJsonValue &item : items)
                ids.insert(item.toObject().value("id").toString());
        }
        // Ids collected over all pages must number exactly the total, so no record is repeated or
        // left out across pages.
        QCOMPARE(ids.size(), total);
    }

    // Rows give the query, the status, the page size the server reports and the item count; an
    // error row's last two columns are unused.
    void pagingParameters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("pageSize"); // as answered
        QTest::addColumn<int>("items");
        // With no parameters the page size is 50, which holds all 13 records on page 1.
        QTest::newRow("defaults") << "" << 200 << 50 << 13;
        // A page number beyond int range must still give an empty page, not an error.
        QTest::newRow("page far past the end") << "?page=99999999999&pageSize=200" << 200 << 200 << 0;
        // A page size over the maximum is capped to 200, not refused.
        QTest::newRow("page size above the maximum") << "?page=1&pageSize=5000" << 200 << 200 << 13;
        QTest::newRow("page zero") << "?page=0&pageSize=10" << 400 << 0 << 0;
        QTest::newRow("negative page") << "?page=-1" << 400 << 0 << 0;
        QTest::newRow("page not a number") << "?page=two" << 400 << 0 << 0;
        QTest::newRow("page size zero") << "?pageSize=0" << 400 << 0 << 0;
    }
    void pagingParameters()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(int, pageSize);
        QFETCH(int, items);
        const Answer answer = get(QStringLiteral("super"), QStringLiteral("/api/vms") + query);
        QCOMPARE(answer.status, status);
        // Error answers carry only a message, so the paging fields are checked on 200 answers
        // alone.
        if (status != 200) {
            QVERIFY(!answer.message().isEmpty());
            return;
        }
        QCOMPARE(answer.json().value("pageSize").toInt(), pageSize);
        QCOMPARE(answer.json().value("items").toArray().size(), items);
        QCOMPARE(answer.json().value("totalCount").toInt(), 13);
    }

    void recordsFollowTheServerRecord()
    {
        const QJsonArray items = allRecords(QStringLiteral("super"));
        // The whole seeded estate, read as the Super Administrator.
        QCOMPARE(items.size(), 13);
        QSet<QString> statuses;
        QSet<QString> captures;
        bool failedWithDetail = false, warning = false, multiDisplay = false, neverReported = false;
        for (const QJsonValue &v : items) {
            const QJsonObject r = v.toObject();
            // A failure names the record and the field that broke the rules.
            const QString problem = recordProblem(r);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(r.value("name").toString() + QStringLiteral(": ") + problem));
            statuses.insert(r.value("status").toString());
            captures.insert(r.value("captureState").toString());
            // A failed capture must somewhere come with a detail text, so the views have a failure
            // reason to show.
            failedWithDetail |= r.value("captureState") == QStringLiteral("CaptureFailed") &&
                                !r.value("captureDetail").toString().isEmpty();
            warning |= r.contains("mismatchedTailscaleUtc");
            multiDisplay |= r.value("displays").toArray().size() >= 2;
            // A null cpuPercent marks a machine that has never reported.
            neverReported |= r.value("cpuPercent").isNull();
        }
        // The small estate shows every status and the odd cases the views must handle.
        QCOMPARE(statuses, QSet<QString>(Statuses.begin(), Statuses.end()));
        QVERIFY(captures.contains("PausedLocked"));
        QVERIFY(failedWithDetail);
        QVERIFY(warning);
        QVERIFY(multiDisplay);
        QVERIFY(neverReported);
    }

    void singleRecordAddsTheCapturedScreenSize()
    {
        // Taken from the list first, so the single record can be compared with it field by field.
        const QJsonObject listed = recordNamed(QStringLiteral("KT-ENG-01"));
        const Answer answer =
            get(QStringLiteral("super"), QStringLiteral("/api/vms/") + listed.value("id").toString());
        QCOMPARE(answer.status, 200);
        QJsonObject record = answer.json();
        // The single record adds the captured screen size as width x height text.
        QCOMPARE(record.value("sourceResolution").toString(), QStringLiteral("2560x1440"));
        record.remove("sourceResolution");
        // With that field removed the single record must equal the listed one exactly.
        QCOMPARE(record, listed);
        QCOMPARE(get(QStringLiteral("super"), QStringLiteral("/api/vms/no-such-machine")).status, 404);
    }

    // The Lisbon machine is in another organisation; only the Super Administrator may see it.
    void otherOrganisationsStayHidden_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("status");
        QTest::newRow("super administrator") << "super" << 200;
        QTest::newRow("administrator") << "admin" << 404;
        // 404 instead of 403, so another organisation's machine looks as if it does not exist.
        QTest::newRow("read-only monitor") << "monitor" << 404;
    }
    void otherOrganisationsStayHidden()
    {
        QFETCH(QString, who);
        QFETCH(int, status);
        // Looked up as the Super Administrator, whatever role the row tests.
        const QString lisbon = idOf(QStringLiteral("KT-LIS-01"));
        QVERIFY(!lisbon.isEmpty());
        QCOMPARE(get(who, QStringLiteral("/api/vms/") + lisbon).status, status);
        QCOMPARE(get(who, QStringLiteral("/api/vms/%1/presence").arg(lisbon)).status, status);
    }

    // The row name is the path itself; every path must refuse requests that carry no administrator
    // token.
    void refusesWithoutAnAdministratorsToken_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path :
             {"/api/vms", "/api/vms/x", "/api/vms/x/presence", "/api/breaks/summary",
              "/api/tab-permissions/me", "/api/administrators/me/capabilities", "/api/security/posture",
              "/api/korvanedns/status", "/api/security-violations", "/api/monitoring-policies/maintenance",
              "/api/install-requests/pending", "/api/file-transfer-requests/pending"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void refusesWithoutAnAdministratorsToken()
    {
        QFETCH(QString, path);
        DemoClient client(base());
        QCOMPARE(client.get(path).status, 401);
        // A token that fails to parse gets the same 401 as a missing one.
        QCOMPARE(client.getWithToken(path, "not.a.token").status, 401);
        // A genuine employee token from the employee sign-in must not open administrator
        // endpoints.
        const QByteArray employee =
            client
                .post(QStringLiteral("/api/employee/auth/login"),
                      {{"email", m_settings.employee.email}, {"password", m_settings.employee.password}})
                .json()
                .value("accessToken")
                .toString()
                .toLatin1();
        QVERIFY(!employee.isEmpty());
        QCOMPARE(client.getWithToken(path, employee).status, 401);
    }

    // Without a token deletion is 401; Administrator and Monitor get 403; only the Super
    // Administrator may delete, and then only once no employee account is attached.
    void onlyASuperAdministratorDeletes()
    {
        const QString id = idOf(QStringLiteral("KT-ENG-02")); // has a lockout violation
        DemoClient client(base());
        // Sends DELETE with the given role's bearer token and returns only the status.
        const auto remove = [&](const QString &who, const QString &target) {
            return client
                .send("DELETE", QStringLiteral("/api/vms/") + target, {},
                      {{"Authorization", "Bearer " + token(who)}})
                .status;
        };
        QCOMPARE(client.send("DELETE", QStringLiteral("/api/vms/") + id).status, 401);
        QCOMPARE(remove(QStringLiteral("admin"), id), 403);
        QCOMPARE(remove(QStringLiteral("monitor"), id), 403);
        // The refused attempts must have left the record in place.
        QCOMPARE(get(QStringLiteral("super"), QStringLiteral("/api/vms/") + id).status, 200);

        // An attached employee account keeps the machine; deleting the account frees it.
        QCOMPARE(remove(QStringLiteral("super"), id), 409);
        QString account;
        // Finds the employee account attached to this machine through its virtualMachineId.
        for (const QJsonValue &a : get(QStringLiteral("super"), QStringLiteral("/api/employee-accounts")).array())
            if (a.toObject().value("virtualMachineId").toString() == id)
                account = a.toObject().value("id").toString();
        QVERIFY(!account.isEmpty());
        // Any 2xx is accepted for the account deletion: status / 100 is 2 for 200 to 299.
        QCOMPARE(client
                     .send("DELETE", QStringLiteral("/api/employee-accounts/") + account, {},
                           {{"Authorization", "Bearer " + token(QStringLiteral("super"))}})
                     .status / 100,
                 2);
        // With the account gone the machine deletion goes through with 204.
        QCOMPARE(remove(QStringLiteral("super"), id), 204);
        QCOMPARE(get(QStringLiteral("super"), QStringLiteral("/api/vms/") + id).status, 404);
        // One record fewer for both views: 13 to 12 for the Super Administrator, 12 to 11 for an
        // Administrator.
        QCOMPARE(get(QStringLiteral("super"), QStringLiteral("/api/vms")).json().value("totalCount").toInt(),
                 12);
        QCOMPARE(get(QStringLiteral("admin"), QStringLiteral("/api/vms")).json().value("totalCount").toInt(),
                 11);
        // Its monitoring data goes with it.
        const QJsonArray violations =
            get(QStringLiteral("super"), QStringLiteral("/api/security-violations")).array();
        for (const QJsonValue &v : violations)
            QVERIFY(v.toObject().value("virtualMachineId").toString() != id);
        // A second delete of the same id finds nothing.
        QCOMPARE(remove(QStringLiteral("super"), id), 404);

        // A machine with an employee account attached stays until the account is deleted.
        const Answer attached =
            client.send("DELETE", QStringLiteral("/api/vms/") + idOf(QStringLiteral("KT-OPS-01")), {},
                        {{"Authorization", "Bearer " + token(QStringLiteral("super"))}});
        QCOMPARE(attached.status, 409);
        QVERIFY(attached.message().contains(QStringLiteral("employee account")));
    }

    void presenceCountsViewers()
    {
        const QString id = idOf(QStringLiteral("KT-DES-01"));
        QJsonObject presence =
            get(QStringLiteral("monitor"), QStringLiteral("/api/vms/%1/presence").arg(id)).json();
        // toInt(-1) makes a missing field fail instead of reading as 0.
        QCOMPARE(presence.value("activeViewerCount").toInt(-1), 0);
        QVERIFY(presence.value("notificationState").toString() != QStringLiteral("LiveMonitoringActive"));

        // Changes the server's estate in place, with no request; the next presence call must show
        // it.
        m_server->estate().find(id)->activeViewerCount = 2;
        presence = get(QStringLiteral("monitor"), QStringLiteral("/api/vms/%1/presence").arg(id)).json();
        QCOMPARE(presence.value("activeViewerCount").toInt(), 2);
        // With viewers present the state must switch to live monitoring.
        QCOMPARE(presence.value("notificationState").toString(), QStringLiteral("LiveMonitoringActive"));
        QCOMPARE(get(QStringLiteral("monitor"), QStringLiteral("/api/vms/nope/presence")).status, 404);
    }

    // Rows: window start in minutes before now, role key, machine, expected number of breaks,
    // closed break seconds inside the window, and whether a break is open.
    void breakSummaryCountsTheWindow_data()
    {
        QTest::addColumn<int>("fromMinutesAgo");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("closedSeconds"); // without the open break's running time
        QTest::addColumn<bool>("onBreak");
        // Seeded: KT-ENG-01 12 min from 150 min ago; KT-OPS-01 10 min from 200 min ago and one open since
        // 6 min ago (15 planned); KT-LIS-01 30 min from 240 min ago and 19 min from 90 min ago.
        QTest::newRow("whole day, closed break") << 600 << "super"
                                                 << "KT-ENG-01" << 1 << 720 << false;
        // 10 minutes closed gives 600 seconds; the open break adds its running time on top.
        QTest::newRow("whole day, on break") << 600 << "super"
                                             << "KT-OPS-01" << 2 << 600 << true;
        // 30 + 19 minutes gives 1800 + 1140 = 2940 seconds.
        QTest::newRow("whole day, two breaks") << 600 << "super"
                                               << "KT-LIS-01" << 2 << 2940 << false;
        // A 100-minute window misses the break that ended 210 minutes ago and keeps all 19 minutes
        // of the later one: 1140 seconds.
        QTest::newRow("window cuts the older break") << 100 << "super"
                                                     << "KT-LIS-01" << 1 << 1140 << false;
        // The window opens 80 minutes ago inside the break that ran from 90 to 71 minutes ago, so
        // only 9 minutes count: 540 seconds.
        QTest::newRow("window inside a break") << 80 << "super"
                                               << "KT-LIS-01" << 1 << 540 << false;
        // The break ended 138 minutes ago, before the 100-minute window opens, so the machine has
        // no entry.
        QTest::newRow("window after the break") << 100 << "super"
                                                << "KT-ENG-01" << 0 << 0 << false;
        // An Administrator gets no entry for another organisation's machine.
        QTest::newRow("other organisation hidden") << 600 << "admin"
                                                   << "KT-LIS-01" << 0 << 0 << false;
    }
    void breakSummaryCountsTheWindow()
    {
        QFETCH(int, fromMinutesAgo);
        QFETCH(QString, who);
        QFETCH(QString, machine);
        QFETCH(int, count);
        QFETCH(int, closedSeconds);
        QFETCH(bool, onBreak);
        const QString id = idOf(machine);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A local offset written with '+' must arrive intact, so the texts are percent-encoded.
        const QString from = QString::fromLatin1(QUrl::toPercentEncoding(
            now.addSecs(-fromMinutesAgo * 60).toOffsetFromUtc(3600).toString(Qt::ISODateWithMs)));
        const QString to = QString::fromLatin1(QUrl::toPercentEncoding(now.toString(Qt::ISODateWithMs)));
        const Answer answer =
            get(who, QStringLiteral("/api/breaks/summary?fromUtc=%1&toUtc=%2").arg(from, to));
        QCOMPARE(answer.status, 200);
        QJsonObject entry;
        const QJsonArray entries = answer.array();
        for (const QJsonValue &v : entries) {
            if (v.toObject().value("virtualMachineId").toString() == id)
                entry = v.toObject();
        }
        // A zero-count row expects the machine to be left out of the summary, not listed with
        // zeros.
        if (count == 0) {
            QVERIFY(entry.isEmpty());
            return;
        }
        QCOMPARE(entry.value("breakCount").toInt(), count);
        QCOMPARE(entry.value("onBreak").toBool(), onBreak);
        const int total = entry.value("totalBreakSeconds").toInt();
        // The open break started about six minutes ago, so 355 to 380 seconds on top of the closed
        // time leaves room for test run time.
        if (onBreak) {
            // The open break counts up to now: about six minutes.
            QVERIFY2(total >= closedSeconds + 355 && total <= closedSeconds + 380,
                     qPrintable(QString::number(total)));
            // 900 seconds: the 15 planned minutes of the seeded open break.
            QCOMPARE(entry.value("activeBreakPlannedSeconds").toInt(), 900);
            QVERIFY(isIsoTime(entry.value("activeBreakStartedUtc")));
            QCOMPARE(entry.value("activeBreakIsOverstay").toBool(), false);
        } else {
            // One second of tolerance for rounding at the window edges.
            QVERIFY2(qAbs(total - closedSeconds) <= 1, qPrintable(QString::number(total)));
            QVERIFY(entry.value("activeBreakStartedUtc").isNull());
            QCOMPARE(entry.value("activeBreakPlannedSeconds").toInt(-1), 0);
        }
    }

    void breakSummaryShowsAnOverstayAndRefusesBadTimes()
    {
        const QString id = idOf(QStringLiteral("KT-DES-01"));
        // A break planned for 60 seconds but started 300 seconds ago is already past its plan, so
        // it must show as an overstay.
        QVERIFY(m_server->simulation().startBreak(id, 60, QDateTime::currentDateTimeUtc().addSecs(-300)));
        // Without parameters the summary uses a default window that includes the break just
        // started.
        const QJsonArray entries =
            get(QStringLiteral("admin"), QStringLiteral("/api/breaks/summary")).array();
        bool found = false;
        for (const QJsonValue &v : entries) {
            const QJsonObject e = v.toObject();
            if (e.value("virtualMachineId").toString() == id) {
                found = true;
                QVERIFY(e.value("onBreak").toBool());
                QVERIFY(e.value("activeBreakIsOverstay").toBool());
                QCOMPARE(e.value("activeBreakPlannedSeconds").toInt(), 60);
            }
        }
        QVERIFY(found);
        // A time that does not parse is refused with 400.
        QCOMPARE(get(QStringLiteral("admin"), QStringLiteral("/api/breaks/summary?fromUtc=yesterday")).status,
                 400);
        // A window whose end is before its start is refused with 400.
        QCOMPARE(
            get(QStringLiteral("admin"),
                QStringLiteral("/api/breaks/summary?fromUtc=2026-01-02T00:00:00Z&toUtc=2026-01-01T00:00:00Z"))
                .status,
            400);
    }

    // Rows give the expected level of three tabs, a few capability names that must appear and the
    // exact capability count for each role.
    void tabLevelsAndCapabilitiesPerRole_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("liveMonitoring");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("administrators");
        QTest::addColumn<QStringList>("someCapabilities");
        QTest::addColumn<int>("capabilityCount");
        QTest::newRow("super administrator")
            << "super"
            << "ReadWrite"
            << "ReadWrite"
            << "ReadWrite" << QStringList{"DeleteRecordings", "KorvaneDnsOverride"} << 16;
        QTest::newRow("administrator")
            << "admin"
            << "ReadWrite"
            << "ReadOnly"
            << "None" << QStringList{"KorvaneDnsManagePolicy", "ManageGitHubGuard"} << 7;
        // The same role as Administrator with live monitoring closed: that tab is None, the
        // capability count is the same.
        QTest::newRow("administrator without live monitoring")
            << "restricted"
            << "None"
            << "ReadOnly"
            << "None" << QStringList{"KorvaneDnsView"} << 7;
        QTest::newRow("read-only monitor")
            << "monitor"
            << "ReadOnly"
            << "ReadOnly"
            << "None" << QStringList{"KorvaneDnsView", "KorvaneDnsViewLogs"} << 2;
    }
    void tabLevelsAndCapabilitiesPerRole()
    {
        QFETCH(QString, who);
        QFETCH(QString, liveMonitoring);
        QFETCH(QString, security);
        QFETCH(QString, administrators);
        QFETCH(QStringList, someCapabilities);
        QFETCH(int, capabilityCount);
        const Answer levels = get(who, QStringLiteral("/api/tab-permissions/me"));
        QCOMPARE(levels.status, 200);
        QHash<QString, QString> byTab;
        QStringList order;
        const QJsonArray entries = levels.array();
        for (const QJsonValue &v : entries) {
            const QJsonObject e = v.toObject();
            // Every level must be one of the three known values.
            QVERIFY(QStringList({"None", "ReadOnly", "ReadWrite"}).contains(e.value("level").toString()));
            byTab.insert(e.value("tab").toString(), e.value("level").toString());
            order.append(e.value("tab").toString());
        }
        // Every tab must be listed once, in this fixed order, whatever the role.
        QCOMPARE(order, (QStringList{"LiveMonitoring", "VirtualMachines", "Employees", "Analytics", "Logs",
                                     "Administrators", "Security", "Settings", "Policies", "Recordings"}));
        QCOMPARE(byTab.value("LiveMonitoring"), liveMonitoring);
        QCOMPARE(byTab.value("Security"), security);
        QCOMPARE(byTab.value("Administrators"), administrators);

        const Answer capabilities = get(who, QStringLiteral("/api/administrators/me/capabilities"));
        QCOMPARE(capabilities.status, 200);
        const QJsonArray names = capabilities.json().value("capabilities").toArray();
        // The exact count keeps a role from gaining capabilities beyond those checked by name.
        QCOMPARE(names.size(), capabilityCount);
        for (const QString &name : someCapabilities)
            QVERIFY2(names.contains(name), qPrintable(name));
    }

    void frameListsFollowTheEstate()
    {
        const QString jonas = idOf(QStringLiteral("KT-ENG-02"));
        const QString ines = idOf(QStringLiteral("KT-LEG-01"));

        // Only violations not yet cleared.
        const QJsonArray outstanding =
            get(QStringLiteral("admin"), QStringLiteral("/api/security-violations?cleared=false")).array();
        QCOMPARE(outstanding.size(), 16); // the hand-made four and the security area's, less two cleared
        QList<QPair<QString, QString>> locked;
        for (const QJsonValue &v : outstanding) {
            const QJsonObject o = v.toObject();
            QVERIFY(o.value("clearedUtc").isNull());
            QVERIFY(isIsoTime(o.value("detectedUtc")));
            // Both lockout flags must be real booleans, not just present.
            QVERIFY(o.value("requiresLockout").isBool() && o.value("violationLockoutEnabled").isBool());
            // Collected in answer order, so the comparison below also checks the order of the
            // locked machines.
            if (o.value("lockoutInEffect").toBool())
                locked.append({o.value("virtualMachineId").toString(), o.value("employeeName").toString()});
        }
        QCOMPARE(locked, (QList<QPair<QString, QString>>{{jonas, QStringLiteral("Jonas Becker")},
                                                         {idOf(QStringLiteral("KT-OPS-01")), QStringLiteral("Lena Hartmann")}}));
        // All violations: 16 outstanding plus 2 cleared is 18.
        QCOMPARE(get(QStringLiteral("admin"), QStringLiteral("/api/security-violations")).array().size(), 18);
        QCOMPARE(get(QStringLiteral("admin"), QStringLiteral("/api/security-violations?cleared=true"))
                     .array()
                     .size(),
                 2);
        // The cleared filter accepts only true or false.
        QCOMPARE(
            get(QStringLiteral("admin"), QStringLiteral("/api/security-violations?cleared=maybe")).status,
            400);

        const QJsonArray maintenance =
            get(QStringLiteral("monitor"), QStringLiteral("/api/monitoring-policies/maintenance")).array();
        QCOMPARE(maintenance.size(), 1);
        // The maintenance entry has exactly these two fields; any further field fails the
        // comparison.
        QCOMPARE(maintenance[0].toObject(),
                 (QJsonObject{{"virtualMachineId", ines}, {"employeeName", QStringLiteral("Ines Duarte")}}));

        const QJsonArray installs =
            get(QStringLiteral("admin"), QStringLiteral("/api/install-requests/pending")).array();
        QCOMPARE(installs.size(), 3); // the seeded requests waiting in the software area
        for (const QJsonValue &v : installs) {
            QVERIFY(!v.toObject().value("processName").toString().isEmpty());
            QVERIFY(!v.toObject().value("virtualMachineId").toString().isEmpty());
            QVERIFY(isIsoTime(v.toObject().value("createdUtc")));
        }
        const QJsonArray files =
            get(QStringLiteral("admin"), QStringLiteral("/api/file-transfer-requests/pending")).array();
        QCOMPARE(files.size(), 3); // with the software area's seeded held files
        // The first pending file is a fixed seeded request.
        const QJsonObject file = files[0].toObject();
        QCOMPARE(file.value("virtualMachineId").toString(), idOf(QStringLiteral("KT-MKT-01")));
        QCOMPARE(file.value("employeeName").toString(), QStringLiteral("Hannah Schulz"));
        QCOMPARE(file.value("fileName").toString(), QStringLiteral("q3-forecast.zip"));
        QCOMPARE(file.value("status").toString(), QStringLiteral("Pending"));
        // A SHA-256 digest written in hex is 64 characters.
        QCOMPARE(file.value("sha256").toString().size(), 64);
    }

    void frameListsKeepToTheOrganisation()
    {
        // A lockout in Lisbon reaches only the Super Administrator.
        const QString lisbon = idOf(QStringLiteral("KT-LIS-01"));
        // A violation added straight into the server's records, for the machine in the other
        // organisation.
        SecurityViolation v;
        v.id = QStringLiteral("viol-lisbon");
        v.virtualMachineId = lisbon;
        v.type = QStringLiteral("TamperAttempt");
        v.source = QStringLiteral("Agent");
        v.detectedUtc = QDateTime::currentDateTimeUtc();
        v.requiresLockout = v.lockoutInEffect = true;
        m_server->records().violations.append(v);
        // The Lisbon machine is also put into maintenance, to test that list the same way.
        m_server->records().maintenance.append(lisbon);
        // True when any entry in the list at that path names the Lisbon machine.
        const auto mentions = [&](const QString &who, const QString &path) {
            const QJsonArray list = get(who, path).array();
            for (const QJsonValue &item : list) {
                if (item.toObject().value("virtualMachineId").toString() == lisbon)
                    return true;
            }
            return false;
        };
        QVERIFY(mentions(QStringLiteral("super"), QStringLiteral("/api/security-violations?cleared=false")));
        // The Administrator sees only their own organisation, so the new violation must not reach
        // them.
        QVERIFY(!mentions(QStringLiteral("admin"), QStringLiteral("/api/security-violations?cleared=false")));
        QVERIFY(mentions(QStringLiteral("super"), QStringLiteral("/api/monitoring-policies/maintenance")));
        // The same holds for the maintenance list and the Monitor.
        QVERIFY(!mentions(QStringLiteral("monitor"), QStringLiteral("/api/monitoring-policies/maintenance")));
    }

    void postureCountsItsControls()
    {
        const Answer answer = get(QStringLiteral("monitor"), QStringLiteral("/api/security/posture"));
        QCOMPARE(answer.status, 200);
        const QJsonObject posture = answer.json();
        const QJsonArray controls = posture.value("controls").toArray();
        int enforced = 0;
        QSet<QString> keys;
        for (const QJsonValue &v : controls) {
            const QJsonObject c = v.toObject();
            enforced += c.value("state").toString() == QStringLiteral("Enforced");
            keys.insert(c.value("key").toString());
            // Every control needs a label and a facts array.
            QVERIFY(!c.value("label").toString().isEmpty());
            QVERIFY(c.value("facts").isArray());
        }
        // Control keys must all differ.
        QCOMPARE(keys.size(), controls.size());
        // The reported counts must match the list, so a client can trust them without counting.
        QCOMPARE(posture.value("totalCount").toInt(), controls.size());
        QCOMPARE(posture.value("enforcedCount").toInt(), enforced);
        QVERIFY(enforced < controls.size()); // the demo does not claim what it does not do
        QVERIFY(isIsoTime(posture.value("generatedUtc")));
    }

    void aClosedSecurityTabClosesItsEndpoints()
    {
        // Changes the server's copy of the account; the token from init() stays valid and picks up
        // the new level.
        Administrator *admin = m_server->organisation().administratorByEmail(m_settings.administrator.email);
        for (TabAccess &entry : admin->tabAccess) {
            if (entry.tab == QStringLiteral("Security"))
                entry.level = QStringLiteral("None");
        }
        QCOMPARE(get(QStringLiteral("admin"), QStringLiteral("/api/security/posture")).status, 403);
        // The violation list belongs to the Security tab, so it closes with the posture.
        QCOMPARE(
            get(QStringLiteral("admin"), QStringLiteral("/api/security-violations?cleared=false")).status,
            403);
        // Maintenance stays open, since closing Security must not close endpoints outside that
        // tab.
        QCOMPARE(get(QStringLiteral("admin"), QStringLiteral("/api/monitoring-policies/maintenance")).status,
                 200);
        // Levels never narrow a Super Administrator.
        m_server->organisation().administratorByEmail(m_settings.superAdministrator.email)->tabAccess =
            admin->tabAccess;
        // Even with Security set to None, the Super Administrator still gets the posture.
        QCOMPARE(get(QStringLiteral("super"), QStringLiteral("/api/security/posture")).status, 200);
    }

    void dnsFilteringStatusFollowsTheSetting()
    {
        // Filtering is on in the default settings.
        QCOMPARE(get(QStringLiteral("monitor"), QStringLiteral("/api/korvanedns/status")).json(),
                 (QJsonObject{{"enabled", true}}));
        DemoSettings off = m_settings;
        off.dnsFilteringEnabled = false;
        // A second server with filtering off; the token must come from that server, since a token
        // from the first one would be refused there.
        auto server = startServer(off);
        QCOMPARE(DemoClient(server->baseUrl())
                     .getWithToken(QStringLiteral("/api/korvanedns/status"),
                                   accessToken(server->baseUrl(), off.administrator))
                     .json(),
                 (QJsonObject{{"enabled", false}}));
    }
};

QTEST_GUILESS_MAIN(DemoEstateTest)
#include "tst_demo_estate.moc"
