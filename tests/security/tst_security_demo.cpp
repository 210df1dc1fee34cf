// The demo server's security and logs endpoints: clearing and timing lockouts on the demo's clock,
// the audit trail's filters, search, pages and CSV export, the administrators, activity and reports.

#include "demo/activity/activityroutes.h"
#include "demo/audittrail.h"
#include "demo/estaterecords.h"
#include "demo/router.h"
#include "demo/security/auditquery.h"
#include "demo/security/securityarea.h"
#include "demo/workstations.h"
#include "tests/demo/democlient.h"
#include "tests/security/csvreader.h"

#include <QTest>

using namespace korvane::demo;
using namespace korvane::demo::test;

namespace {
// Builds the one header each request carries, so every call below is made as the account whose
// token is passed.
QList<QPair<QByteArray, QByteArray>> bearer(const QByteArray &token)
{
    return {{"Authorization", "Bearer " + token}};
}
} // namespace

// init starts a fresh demo server before each test and cleanup drops it, so clears, appended audit
// events, clock changes and injected faults never carry over into the next test.
class TestSecurityDemo : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    QByteArray m_super, m_admin, m_monitor, m_noor;

    // Dereferenced without a check, so this relies on the server always having a SecurityArea.
    SecurityArea &area() { return *m_server->area<SecurityArea>(); }
    // Each request uses a new client on the server's base URL; get and post return the whole
    // Answer, so tests can check status, headers and body.
    Answer get(const QByteArray &token, const QString &path)
    {
        DemoClient client(m_server->baseUrl());
        return client.get(path, bearer(token));
    }
    Answer post(const QByteArray &token, const QString &path, const QJsonObject &body = {})
    {
        DemoClient client(m_server->baseUrl());
        return client.post(path, body, bearer(token));
    }
    // Searches the server's live records rather than the API, so tests can read and check a
    // violation's state directly; the pointer is null for an unknown id.
    SecurityViolation *violation(const QString &id)
    {
        for (SecurityViolation &v : m_server->records().violations) {
            if (v.id == id)
                return &v;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        DemoSettings settings;
        settings.simulateIntervalMs = 0;
        m_server = startServer(settings);
        const QString base = m_server->baseUrl();
        m_super = accessToken(base, settings.superAdministrator);
        m_admin = accessToken(base, settings.administrator);
        m_monitor = accessToken(base, settings.monitor);
        m_noor = accessToken(base, settings.restricted);
        // All four sign-ins must succeed, or every test that uses these tokens would fail for the
        // wrong reason.
        QVERIFY(!m_super.isEmpty() && !m_admin.isEmpty() && !m_monitor.isEmpty() && !m_noor.isEmpty());
    }
    void cleanup() { m_server.reset(); }

    // The seeded data must contain at least 17 violation types, every severity including a missing
    // one, and at least one violation for each special case flagged below.
    void violationsOfEveryKindAreSeeded()
    {
        const QJsonArray all = get(m_super, "/api/security-violations").array();
        QSet<QString> types, severities;
        bool dnsWithPolicy = false, autoRelease = false, snapshot = false, lockoutOff = false, cleared = false;
        for (const QJsonValue &value : all) {
            const QJsonObject v = value.toObject();
            types << v["type"].toString();
            // A null severity is recorded as the text null, so it can be checked like the named
            // severities.
            severities << (v["severity"].isNull() ? QStringLiteral("null") : v["severity"].toString());
            // Each flag is combined with |=, so it ends true if any single violation matches.
            dnsWithPolicy |= v["source"] == "KorvaneDns" && v["policyLabel"].isString();
            autoRelease |= v["autoClearUtc"].isString() && v["lockoutInEffect"].toBool();
            snapshot |= v["screenshotRef"].isString();
            lockoutOff |= v["requiresLockout"].toBool() && !v["violationLockoutEnabled"].toBool();
            cleared |= v["clearedUtc"].isString();
        }
        QVERIFY2(types.size() >= 17, qPrintable(QStringList(types.begin(), types.end()).join(',')));
        for (const char *s : {"Informational", "Low", "Medium", "High", "Critical", "null"})
            QVERIFY2(severities.contains(QString::fromLatin1(s)), s);
        QVERIFY(dnsWithPolicy && autoRelease && snapshot && lockoutOff && cleared);

        // The snapshot is a real screenshot of that workstation.
        for (const QJsonValue &value : all) {
            const QString ref = value.toObject()["screenshotRef"].toString();
            if (ref.isEmpty())
                continue;
            // Every violation that has a screenshot reference must be servable from the activity
            // screenshots route.
            const Answer image = get(m_super, "/api/activity/screenshots/" + ref);
            QCOMPARE(image.status, 200);
            // Checks the body's leading bytes, so an error text sent with status 200 would still
            // fail.
            QVERIFY(image.body.startsWith("\xFF\xD8"));
        }
    }

    void clearAndTimerFollowTheRules()
    {
        const QString locked = QStringLiteral("viol-1001");
        QVERIFY(violation(locked) && violation(locked)->lockoutInEffect);
        struct Case {
            QByteArray token;
            QString path;
            QJsonObject body;
            int status;
        };
        // Unknown ids give 404, the monitor gets 403, minutes that are zero, fractional or sent as
        // text give 400, and a timer on an unlocked violation or a clear of a cleared one gives
        // 409.
        const QList<Case> refusals = {
            {m_super, "/api/security-violations/nope/clear", {}, 404},
            {m_super, "/api/security-violations/nope/lock-timer", {{"minutes", 60}}, 404},
            {m_monitor, "/api/security-violations/" + locked + "/clear", {}, 403},
            {m_super, "/api/security-violations/" + locked + "/lock-timer", {{"minutes", 0}}, 400},
            {m_super, "/api/security-violations/" + locked + "/lock-timer", {{"minutes", 12.5}}, 400},
            {m_super, "/api/security-violations/" + locked + "/lock-timer", {{"minutes", "60"}}, 400},
            {m_super, "/api/security-violations/viol-1002/lock-timer", {{"minutes", 60}}, 409}, // not locked
            {m_super, "/api/security-violations/viol-1000/clear", {}, 409},                    // already cleared
        };
        for (const Case &c : refusals) {
            const Answer answer = post(c.token, c.path, c.body);
            QVERIFY2(answer.status == c.status, qPrintable(c.path + " " + QString::number(answer.status)));
            // Every refusal must carry a message, not only the status.
            QVERIFY(!answer.message().isEmpty());
        }
        // None of the refused calls may have changed the locked violation.
        QVERIFY(violation(locked)->lockoutInEffect);

        QCOMPARE(post(m_super, "/api/security-violations/" + locked + "/clear").status, 204);
        QVERIFY(!violation(locked)->lockoutInEffect);
        QVERIFY(violation(locked)->clearedUtc.isValid());
        // A second clear of the same violation is now a conflict, because it has already been
        // cleared.
        QCOMPARE(post(m_super, "/api/security-violations/" + locked + "/clear").status, 409);

        // The clear is in the audit trail, with who did it.
        const QJsonArray events = get(m_super, "/api/audit-events?eventType=SecurityViolationCleared").json()["items"].toArray();
        QVERIFY(!events.isEmpty());
        // The first item is the newest, which is the clear just made, and it names the super
        // administrator as its actor.
        QCOMPARE(events.first().toObject()["actorId"].toString(), QStringLiteral("adm-super"));
    }

    void timersReleaseOnTheDemosClock()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The lambda holds now by reference, so moving now below moves the server's clock without
        // waiting.
        area().setClock([&now] { return now; });
        const QString id = QStringLiteral("viol-1001");
        QCOMPARE(post(m_super, "/api/security-violations/" + id + "/lock-timer", {{"minutes", 15}}).status, 204);
        // Fifteen minutes from the frozen clock: autoClearUtc is now plus 900 seconds.
        QCOMPARE(violation(id)->autoClearUtc, now.addSecs(15 * 60));
        // At 899 seconds nothing may be released yet; one more second reaches exactly 900.
        now = now.addSecs(14 * 60 + 59);
        QCOMPARE(area().releaseDue(), 0);
        QVERIFY(violation(id)->lockoutInEffect);
        now = now.addSecs(1);
        // At least one, because other seeded timers may fall due at the same moment.
        QVERIFY(area().releaseDue() >= 1);
        QVERIFY(!violation(id)->lockoutInEffect);
        QCOMPARE(violation(id)->clearedUtc, now);
        const QJsonArray outstanding = get(m_super, "/api/security-violations?cleared=false").array();
        for (const QJsonValue &v : outstanding)
            QVERIFY(v.toObject()["id"].toString() != id);
    }

    // Without parameters the first page holds 25 items out of more than 100 events.
    void auditTrailFiltersSearchesAndPages()
    {
        const QJsonObject page = get(m_super, "/api/audit-events").json();
        const QJsonArray items = page["items"].toArray();
        QCOMPARE(items.size(), 25);
        const qint64 total = page["totalCount"].toInteger();
        QVERIFY(total > 100);
        // Newest first, 30 days of history, every type.
        QString previous = items.first().toObject()["utcTimestamp"].toString();
        for (const QJsonValue &e : items) {
            // Timestamps are compared as text, so this relies on all of them having one
            // fixed-width format.
            QVERIFY(e.toObject()["utcTimestamp"].toString() <= previous);
            previous = e.toObject()["utcTimestamp"].toString();
        }
        QSet<QString> types;
        QDateTime oldest = QDateTime::currentDateTimeUtc();
        // Reads the store directly to count every event type and find the oldest event, which the
        // paged API would not show at once.
        for (const AuditEvent &e : m_server->audit().events()) {
            types << e.type;
            oldest = std::min(oldest, e.atUtc);
        }
        QCOMPARE(types.size(), 68);
        QVERIFY(oldest < QDateTime::currentDateTimeUtc().addDays(-25));

        // Filters combine; search matches the result without regard to case.
        const QJsonObject denied = get(m_super, "/api/audit-events?search=DENIED&pageSize=200").json();
        QVERIFY(denied["totalCount"].toInteger() > 0);
        for (const QJsonValue &e : denied["items"].toArray())
            QVERIFY(QJsonDocument(e.toObject()).toJson().toLower().contains("denied"));
        const QString vm = m_server->estate().at(1).id;
        const QJsonObject mine = get(m_super, "/api/audit-events?virtualMachineId=" + vm + "&eventType=StreamStarted&pageSize=200").json();
        for (const QJsonValue &e : mine["items"].toArray()) {
            QCOMPARE(e.toObject()["vmId"].toString(), vm);
            QCOMPARE(e.toObject()["eventType"].toString(), QStringLiteral("StreamStarted"));
        }

        // 26 matching events make a second page of one.
        m_server->audit().append({QString(), {}, "ZzTest", {}, {}, {}, {}, "Success", "marker", {}});
        for (int i = 0; i < 25; ++i)
            m_server->audit().append({QString(), {}, "ZzTest", {}, {}, {}, {}, "Success", "marker", {}});
        QCOMPARE(get(m_super, "/api/audit-events?eventType=ZzTest&page=2&pageSize=25").json()["items"].toArray().size(), 1);
        QCOMPARE(get(m_super, "/api/audit-events?eventType=ZzTest").json()["totalCount"].toInt(), 26);

        // A zero page size and an unparsable fromUtc are rejected as 400; a request with no token
        // gets 401.
        QCOMPARE(get(m_super, "/api/audit-events?pageSize=0").status, 400);
        QCOMPARE(get(m_super, "/api/audit-events?fromUtc=yesterday").status, 400);
        QCOMPARE(get({}, "/api/audit-events").status, 401);
    }

    void exportIsGatedAudited()
    {
        // The administrator and the monitor are refused; the restricted account and the super
        // administrator may export.
        QCOMPARE(get(m_admin, "/api/audit-events/export").status, 403);
        QCOMPARE(get(m_monitor, "/api/audit-events/export").status, 403);
        const Answer noor = get(m_noor, "/api/audit-events/export?eventType=StreamDenied");
        QCOMPARE(noor.status, 200);
        const Answer super = get(m_super, "/api/audit-events/export?eventType=StreamDenied");
        QCOMPARE(super.status, 200);
        const QJsonArray exports = get(m_super, "/api/audit-events?eventType=ExportAction").json()["items"].toArray();
        // Each export attempt, refused or made, is audited as ExportAction, so there are at least
        // two Denied and two Success entries.
        QVERIFY(exports.size() >= 4); // two refused, two made
        QSet<QString> results;
        for (const QJsonValue &e : exports)
            results << e.toObject()["result"].toString();
        QVERIFY(results.contains("Denied") && results.contains("Success"));
    }

    void exportIsQuotedCsv()
    {
        AuditEvent tricky;
        tricky.type = QStringLiteral("ZzCsv");
        tricky.result = QStringLiteral("Success");
        // The actor name holds a comma and quotes, and the summary a line break, so both need
        // quoting to survive.
        tricky.actorName = QStringLiteral("Zoë \"Z\" Müller, Jr.");
        tricky.summary = QStringLiteral("line one\nline two, with \"quotes\"");
        // A value starting with = must be written with a leading apostrophe.
        tricky.details.insert(QStringLiteral("sourceAddress"), QStringLiteral("=cmd|' /C calc'!A0"));
        m_server->audit().append(tricky);
        AuditEvent formula;
        formula.type = QStringLiteral("ZzCsv");
        formula.result = QStringLiteral("-1+2");
        formula.summary = QStringLiteral("@SUM(A1)");
        formula.actorName = QStringLiteral("\tTabbed");
        m_server->audit().append(formula);

        const Answer answer = get(m_super, "/api/audit-events/export?eventType=ZzCsv");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Length").toLongLong(), answer.body.size());
        QVERIFY(answer.header("Content-Type").startsWith("text/csv"));
        QVERIFY(answer.body.startsWith("\xEF\xBB\xBFId,Timestamp (UTC),"));
        QVERIFY(answer.body.endsWith("\r\n"));
        const QList<QStringList> rows = korvane::test::readCsv(answer.body);
        // A header and two events: the line break in the summary sits inside a quoted cell, so it
        // does not start a new row.
        QCOMPARE(rows.size(), 3);
        const QStringList header = rows.at(0);
        QCOMPARE(header.size(), 9);
        // Either order: both were added in the same moment.
        const QStringList formulaRow = rows.at(1).at(7) == QStringLiteral("'-1+2") ? rows.at(1) : rows.at(2);
        const QStringList trickyRow = rows.at(1).at(7) == QStringLiteral("'-1+2") ? rows.at(2) : rows.at(1);
        // Leading tab, minus and @ each gain an apostrophe; the tricky row's actor name and
        // summary come back unchanged.
        QCOMPARE(formulaRow.at(4), QStringLiteral("'\tTabbed"));
        QCOMPARE(formulaRow.at(7), QStringLiteral("'-1+2"));
        QCOMPARE(formulaRow.at(8), QStringLiteral("'@SUM(A1)"));
        QCOMPARE(trickyRow.at(4), tricky.actorName);
        QCOMPARE(trickyRow.at(6), QStringLiteral("'=cmd|' /C calc'!A0"));
        QCOMPARE(trickyRow.at(8), tricky.summary);
        for (const QStringList &row : rows)
            QCOMPARE(row.size(), 9);
    }

    // Cells with a comma, quote, CR or LF are quoted, with inner quotes doubled; cells starting
    // with =, +, -, @ or a tab get an apostrophe; =a,b needs both, the apostrophe going inside the
    // quotes.
    void csvCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
        QTest::newRow("formula") << "=1+1" << "'=1+1";
        QTest::newRow("plus") << "+1" << "'+1";
        QTest::newRow("minus") << "-1" << "'-1";
        QTest::newRow("at") << "@x" << "'@x";
        QTest::newRow("tab") << "\tx" << "'\tx";
        QTest::newRow("formula with comma") << "=a,b" << "\"'=a,b\"";
        // Only a leading character counts, so an equals sign inside a cell is left alone.
        QTest::newRow("inner equals is fine") << "a=b" << "a=b";
        QTest::newRow("non-ASCII") << "Zoë" << "Zoë";
        QTest::newRow("empty") << "" << "";
    }
    void csvCells()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(auditcsv::cell(text), cell);
    }

    void administratorsForSuperAdministratorsOnly()
    {
        // Every listed administrator needs a display name, and the list includes both the super
        // and the restricted account.
        const Answer list = get(m_super, "/api/administrators");
        QCOMPARE(list.status, 200);
        QStringList ids;
        for (const QJsonValue &a : list.array()) {
            QVERIFY(a.toObject()["displayName"].isString());
            ids << a.toObject()["id"].toString();
        }
        QVERIFY(ids.contains("adm-super") && ids.contains("adm-restricted"));
        // The restricted Administrator may export the logs.
        const QJsonObject me = get(m_noor, "/api/administrators/me").json();
        QCOMPARE(me["role"].toString(), QStringLiteral("Administrator"));
        QVERIFY(me["canExportLogs"].toBool());
    }

    void activityNeedsAWorkstation()
    {
        // A missing vmId is 400, an unknown workstation 404, and an unknown category 400.
        QCOMPARE(get(m_super, "/api/activity").status, 400);
        QCOMPARE(get(m_super, "/api/activity?vmId=nope").status, 404);
        QCOMPARE(get(m_super, "/api/activity?vmId=" + m_server->estate().at(0).id + "&category=Fun").status, 400);
        const QString vm = m_server->estate().at(0).id;
        const QJsonObject page = get(m_super, "/api/activity?vmId=" + vm + "&pageSize=200").json();
        const QJsonArray items = page["items"].toArray();
        QVERIFY(!items.isEmpty());
        // With a page size of 200, totalCount equals the item count, so every sample fits on one
        // page.
        QCOMPARE(page["totalCount"].toInt(), items.size());
        bool withShot = false, withUrl = false;
        for (const QJsonValue &value : items) {
            const QJsonObject s = value.toObject();
            withShot |= s["screenshotRef"].isString();
            withUrl |= s["url"].isString();
        }
        QVERIFY(withShot && withUrl);
        // The category filter returns only Productive samples.
        const QJsonObject productive = get(m_super, "/api/activity?vmId=" + vm + "&category=Productive&pageSize=200").json();
        for (const QJsonValue &s : productive["items"].toArray())
            QCOMPARE(s.toObject()["category"].toString(), QStringLiteral("Productive"));
    }

    void reportsFromTheDaysSamples()
    {
        const QString vm = m_server->estate().at(0).id;
        const QDate today = QDateTime::currentDateTimeUtc().date();
        const QString base = "/api/vms/" + vm + "/reports/";
        // A future date, an invalid date and generating for a future date are each 400; an unknown
        // workstation with a valid date is 404.
        QCOMPARE(get(m_super, base + today.addDays(1).toString(Qt::ISODate)).status, 400);
        QCOMPARE(get(m_super, base + "2026-13-40").status, 400);
        QCOMPARE(post(m_super, base + "generate", {{"date", today.addDays(1).toString(Qt::ISODate)}}).status, 400);
        QCOMPARE(get(m_super, "/api/vms/nope/reports/" + today.toString(Qt::ISODate)).status, 404);

        // Yesterday's is stored; a day long ago has none until it is generated.
        QCOMPARE(get(m_super, base + today.addDays(-1).toString(Qt::ISODate)).status, 200);
        const QString old = today.addDays(-20).toString(Qt::ISODate);
        QCOMPARE(get(m_super, base + old).status, 404);
        const Answer made = post(m_super, base + "generate", {{"date", today.toString(Qt::ISODate)}});
        QCOMPARE(made.status, 200);
        const QJsonObject report = made.json();
        QCOMPARE(report["model"].toString(), QStringLiteral("template"));
        const double parts = report["productiveSeconds"].toDouble() + report["neutralSeconds"].toDouble() +
                             report["unproductiveSeconds"].toDouble();
        // The three categories add up to no more than the total, which leaves room for time in
        // none of them.
        QVERIFY(parts <= report["totalSeconds"].toDouble());
        // Fetching today's report returns exactly what generate produced.
        QCOMPARE(get(m_super, base + today.toString(Qt::ISODate)).json(), report);

        // Switching the report model changes the model name recorded on the next generated report.
        m_server->area<ActivityRoutes>()->setReportModel(QStringLiteral("summary-writer-2"));
        QCOMPARE(post(m_super, base + "generate", {{"date", today.toString(Qt::ISODate)}}).json()["model"].toString(),
                 QStringLiteral("summary-writer-2"));
    }

    void faultSwitchFailsTheNextClear()
    {
        RouteFault fault;
        fault.status = 503;
        fault.text = "Clearing is paused.";
        // The fault is keyed by method and a route pattern whose {} stands for the violation id.
        m_server->router().injectFault("POST", "/api/security-violations/{}/clear", fault);
        const Answer failed = post(m_super, "/api/security-violations/viol-1001/clear");
        QCOMPARE(failed.status, 503);
        // The 503 must leave the violation locked.
        QVERIFY(violation("viol-1001")->lockoutInEffect);
        // The retry succeeds, so the fault affects a single request.
        QCOMPARE(post(m_super, "/api/security-violations/viol-1001/clear").status, 204);
    }
};

// Runs without a GUI application, since this test creates no QML.
QTEST_GUILESS_MAIN(TestSecurityDemo)
#include "tst_security_demo.moc"
