// KorvaneDNS end to end: the console's models against the demo server, and the demo's own rules.

#include "console/dnsfilter/dnseventlistmodel.h"
#include "console/dnsfilter/dnslistmodel.h"
#include "console/dnsfilter/dnsloader.h"
#include "console/ui/actionrunner.h"
#include "demo/router.h"
#include "tests/dnsfilter/dnstestfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::dnsfilter;
using korvane::demo::RouteFault;

namespace {
// Waits until the runner is idle again.
bool settle(ActionRunner &runner)
{
    // Polls for up to 10 s until the runner is idle. It returns false on a timeout, so every
    // caller wraps it in QVERIFY.
    return QTest::qWaitFor([&] { return !runner.busy(); }, 10000);
}

// Collects the DisplayRole text of each row in model order, so the visible list can be compared
// with a plain QStringList.
QStringList displays(const DnsListModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.data(model.index(row), DnsListModel::DisplayRole).toString();
    return list;
}
} // namespace

// Each slot builds its own DnsFixture, so policies, rules, retention and injected route faults
// never carry over to the next slot. Models load asynchronously, so the tests wait with qWaitFor,
// and QAbstractItemModelTester checks the consistency of each model's signals while the slot runs.
class TstDnsFilterDemo : public QObject {
    Q_OBJECT

private slots:
    void policiesLifeCycle()
    {
        test::DnsFixture f;
        const QString base = QStringLiteral("/api/korvanedns/policies");
        // Creates the policy with one Block rule. Its id is then found by looking up the name
        // "Sales" in the listed policies.
        QVERIFY(f.call("POST", base, QJsonObject{{"name", "Sales"}, {"rules", QJsonArray{QJsonObject{
            {"targetKind", "Service"}, {"targetKey", "dropbox"}, {"includeSubdomains", false}, {"action", "Block"}}}}}).ok());
        QString id;
        for (const QJsonValue &p : f.array(f.call("GET", base)))
            if (p[QStringLiteral("name")].toString() == QStringLiteral("Sales"))
                id = p[QStringLiteral("id")].toString();
        QVERIFY(!id.isEmpty());
        // Each save is a new version; an empty rule set is a version too.
        QVERIFY(f.call("PUT", base + "/" + id + "/rules", QJsonObject{{"rules", QJsonArray{}}}).ok());
        // Creation made version 1 and the empty PUT made version 2, so the detail shows
        // versionCount 2, current version 2 with no rules, and a 64-character hash.
        QJsonObject detail = f.object(f.call("GET", base + "/" + id));
        QCOMPARE(detail["versionCount"].toInt(), 2);
        QCOMPARE(detail["currentVersion"].toObject()["versionNumber"].toInt(), 2);
        QCOMPARE(detail["currentVersion"].toObject()["rules"].toArray().size(), 0);
        QCOMPARE(detail["currentVersion"].toObject()["hash"].toString().size(), 64);

        // Scope levels 0, 1, 4 and 6, each with the subject field that level uses. At level 6 the
        // subject must be a real workstation: f.vm(0) is accepted and "nope" gets 400.
        const QList<QJsonObject> assignments = {
            {{"scopeLevel", 0}, {"label", "Organization"}},
            {{"scopeLevel", 1}, {"subjectKey", "Sales"}, {"label", "Department: Sales"}},
            {{"scopeLevel", 4}, {"subjectId", "emp-1"}, {"label", "Employee: Ana"}},
            {{"scopeLevel", 6}, {"subjectId", f.vm(0)}, {"label", "WS"}}};
        for (const QJsonObject &a : assignments)
            QVERIFY(f.call("POST", base + "/" + id + "/assignments", a).ok());
        QCOMPARE(f.call("POST", base + "/" + id + "/assignments", QJsonObject{{"scopeLevel", 6}, {"subjectId", "nope"}}).status, 400);
        detail = f.object(f.call("GET", base + "/" + id));
        QStringList levels;
        for (const QJsonValue &a : detail["assignments"].toArray())
            levels << a[QStringLiteral("scopeLevelName")].toString();
        QCOMPARE(levels, (QStringList{"Organization", "Department", "Employee", "Vm"}));
        // The first assignment is deleted by its id, the policy is renamed through PUT on the
        // policy itself, and after the policy is deleted its detail answers 404.
        QVERIFY(f.call("DELETE", base + "/assignments/" + detail["assignments"].toArray().at(0).toObject()["id"].toString()).ok());
        QVERIFY(f.call("PUT", base + "/" + id, QJsonObject{{"name", "Sales team"}}).ok());
        QCOMPARE(f.object(f.call("GET", base + "/" + id))["name"].toString(), QStringLiteral("Sales team"));
        QVERIFY(f.call("DELETE", base + "/" + id).ok());
        QCOMPARE(f.call("GET", base + "/" + id).status, 404);
    }

    void blockingAServiceForOneWorkstationBlocksItsLookups()
    {
        test::DnsFixture f;
        // The rule is scoped at level 6 to vm(2) alone, and vm(3) serves as a neighbour that must
        // stay unaffected.
        const QString vm = f.vm(2);
        QCOMPARE(f.area().simulateLookup(vm, QStringLiteral("www.reddit.com")).result, QStringLiteral("Allowed"));
        QVERIFY(f.call("PUT", "/api/korvanedns/catalog/rules",
                       QJsonObject{{"targetKind", "Service"}, {"targetKey", "reddit"}, {"action", "Block"},
                                   {"scopeLevel", 6}, {"scopeSubjectId", vm}, {"scopeLabel", "x"}}).ok());
        // Only that workstation sees the block.
        QCOMPARE(f.area().simulateLookup(f.vm(3), QStringLiteral("www.reddit.com")).result, QStringLiteral("Allowed"));
        // This lookup happens after the rule exists, so it records a Blocked event for vm(2) for
        // the event model to find.
        f.area().simulateLookup(vm, QStringLiteral("www.reddit.com"));

        // The model loads from its setters alone, with no refresh call, and the wait requires both
        // loaded and a non-empty summary before either is read.
        DnsEventListModel events;
        QAbstractItemModelTester tester(&events);
        events.setApi(f.api.get());
        events.setVmId(vm);
        events.setResult(QStringLiteral("Blocked"));
        QVERIFY(QTest::qWaitFor([&] { return events.loaded() && !events.summary().isEmpty(); }, 10000));
        QVERIFY(events.count() > 0);
        QCOMPARE(events.get(0).value("line").toString(), QStringLiteral("Blocked lookup of www.reddit.com"));
        QVERIFY(events.summary().value("blocked").toInt() > 0);

        // The service list as that workstation sees it.
        const QJsonArray services = f.array(f.call("GET", "/api/korvanedns/catalog/services?vmId=" + vm));
        // With vmId, each service carries its effective state for that workstation, and reddit's
        // effective.blocked must be true.
        const auto reddit = std::find_if(services.begin(), services.end(), [](const QJsonValue &s) { return s.toObject()["key"].toString() == QStringLiteral("reddit"); });
        QVERIFY((*reddit).toObject()["effective"].toObject()["blocked"].toBool());
    }

    void bulkReportsUnknownKeys()
    {
        test::DnsFixture f;
        // Of the three keys, "nope" is unknown. The bulk call still applies the other two and
        // reports one error instead of failing as a whole.
        const QJsonObject answer = f.object(f.call("PUT", "/api/korvanedns/catalog/rules/bulk",
            QJsonObject{{"targetKind", "Service"}, {"targetKeys", QJsonArray{"dropbox", "nope", "box"}}, {"action", "Block"}, {"scopeLevel", 0}}));
        QCOMPARE(answer["applied"].toInt(), 2);
        QCOMPARE(answer["errors"].toArray().size(), 1);
    }

    void eventFiltersReturnToPageOne()
    {
        test::DnsFixture f;
        DnsEventListModel events;
        QAbstractItemModelTester tester(&events);
        events.setApi(f.api.get());
        events.refresh();
        QVERIFY(QTest::qWaitFor([&] { return events.loaded(); }, 10000));
        // Page 3 is reached first. Setting a kind then resets the page to 1 at once, before the
        // new load finishes.
        events.setPage(3);
        QVERIFY(QTest::qWaitFor([&] { return !events.loading(); }, 10000));
        QCOMPARE(events.page(), 3);
        events.setKind(QStringLiteral("Bypass"));
        QCOMPARE(events.page(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !events.loading() && events.count() > 0; }, 10000));
        for (int row = 0; row < events.count(); ++row)
            QCOMPARE(events.get(row).value("kind").toString(), QStringLiteral("Bypass"));
        // Typing in the search box does nothing until Enter applies it; an applied query filters.
        events.setQuery(QStringLiteral("  zz-nothing-matches  "));
        // setQuery trims surrounding spaces and applies the query at once. A query that matches
        // nothing gives zero rows while filtered() reports true.
        QCOMPARE(events.query(), QStringLiteral("zz-nothing-matches"));
        QVERIFY(QTest::qWaitFor([&] { return !events.loading(); }, 10000));
        QCOMPARE(events.count(), 0);
        QVERIFY(events.filtered());
    }

    void shorterRetentionPrunesOldEvents()
    {
        test::DnsFixture f;
        // Relies on the last seeded event being older than a week before the change, and no older
        // than the new seven-day cutoff afterwards, with 5 s of slack for time passing between the
        // clock readings.
        const QDateTime weekAgo = QDateTime::currentDateTimeUtc().addDays(-7);
        QVERIFY(f.state().events.back().occurredUtc < weekAgo);
        // A three-day retention is refused with 400 and prunes nothing. Seven days is accepted and
        // can then be read back.
        QCOMPARE(f.call("PUT", "/api/korvanedns/settings/retention", QJsonObject{{"days", 3}}).status, 400);
        QVERIFY(f.call("PUT", "/api/korvanedns/settings/retention", QJsonObject{{"days", 7}}).ok());
        QVERIFY(f.state().events.back().occurredUtc >= weekAgo.addSecs(-5));
        QCOMPARE(f.object(f.call("GET", "/api/korvanedns/settings/retention"))["days"].toInt(), 7);
    }

    void administratorCannotChangeGoogleDlpOrSettings()
    {
        // Signed in as the plain administrator, writes to Google Workspace, DLP and retention
        // answer 403, while reading Google Workspace policies and severity settings succeeds.
        test::DnsFixture f(false);
        QCOMPARE(f.call("PUT", "/api/korvanedns/google-workspace/policies",
                        QJsonObject{{"service", "Gmail"}, {"decision", "Block"}, {"scopeLevel", 0}}).status, 403);
        QCOMPARE(f.call("PUT", "/api/korvanedns/dlp/policies",
                        QJsonObject{{"maxBytes", 10}, {"listMode", "Block"}, {"scopeLevel", 0}}).status, 403);
        QCOMPARE(f.call("PUT", "/api/korvanedns/settings/retention", QJsonObject{{"days", 30}}).status, 403);
        QVERIFY(f.call("GET", "/api/korvanedns/google-workspace/policies").ok());
        QVERIFY(f.call("GET", "/api/korvanedns/settings/severity").ok());
    }

    void listModelSortsGroupsAndFilters()
    {
        test::DnsFixture f;
        DnsListModel model;
        QAbstractItemModelTester tester(&model);
        model.setApi(f.api.get());
        model.setKind(QStringLiteral("deny"));
        model.reload();
        QVERIFY(QTest::qWaitFor([&] { return model.loaded(); }, 10000));
        // total matches the server's deny entries, and active counts exactly one fewer.
        QCOMPARE(model.total(), int(f.state().deny.size()));
        QCOMPARE(model.active(), int(f.state().deny.size()) - 1);
        // Entries without a group first, then the groups in locale order, domains in order within each.
        QStringList groups;
        // lastGroup starts as "-" so the first row begins a group even when its group is empty.
        // Clearing lastDomain at each new group limits the domain order check to rows within one
        // group.
        QString lastGroup = QStringLiteral("-"), lastDomain;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QVariantMap e = model.data(model.index(row), DnsListModel::EntryRole).toMap();
            const QString group = e.value("group").toString(), domain = e.value("domain").toString();
            if (group != lastGroup) {
                groups << group;
                lastDomain.clear();
            } else {
                QVERIFY2(lastDomain < domain, qPrintable(lastDomain + " before " + domain));
            }
            lastGroup = group;
            lastDomain = domain;
        }
        QCOMPARE(groups, (QStringList{"", "Consumer cloud storage", "Cryptomining",
                                      "Data-drop / temporary-file / anonymous-share services", "File-transfer services",
                                      "Google file-sharing surfaces", "Malware & phishing", "Trackers"}));
        // The first row's empty group shows as "Custom rules" through GroupRole.
        QCOMPARE(model.data(model.index(0), DnsListModel::GroupRole).toString(), QStringLiteral("Custom rules"));
        // The expired and the disabled entries stay listed; the expired one says so.
        int expired = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            expired += model.data(model.index(row), DnsListModel::ExpiredRole).toBool();
        QCOMPARE(expired, 1);

        // The filter is trimmed and case-insensitive: "  MALWARE " keeps only rows of the Malware
        // & phishing group, at least five of them. A filter with no match empties the rows, yet
        // total still reports the server's count.
        model.setFilterText(QStringLiteral("  MALWARE "));
        QVERIFY(model.rowCount() >= 5);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), DnsListModel::GroupRole).toString(), QStringLiteral("Malware & phishing"));
        model.setFilterText(QStringLiteral("zzz"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.total(), int(f.state().deny.size()));

        // The filter matches a workstation's scope label, so an employee's name finds their entries.
        DnsListModel allow;
        allow.setApi(f.api.get());
        allow.setKind(QStringLiteral("allow"));
        allow.reload();
        QVERIFY(QTest::qWaitFor([&] { return allow.loaded(); }, 10000));
        // The first four characters of the first workstation's employee name match that
        // workstation's scope label, and leave only the youtube.com entry in the allow list.
        allow.setFilterText(f.demo.server->estate().at(0).employeeName.left(4));
        QCOMPARE(displays(allow), QStringList{"youtube.com"});
    }

    void addingHighRiskAllowNeedsAcknowledgement()
    {
        test::DnsFixture f;
        ActionRunner runner;
        runner.setApi(f.api.get());
        DnsListModel model;
        model.setApi(f.api.get());
        model.setRunner(&runner);
        model.setKind(QStringLiteral("allow"));
        model.reload();
        QVERIFY(QTest::qWaitFor([&] { return model.loaded(); }, 10000));
        const int before = model.total();

        QSignalSpy needed(&model, &DnsListModel::acknowledgementNeeded);
        // The last argument is false here. For this high-risk domain the model emits
        // acknowledgementNeeded with the assessment, adds nothing, and the runner shows no notice;
        // the bypass it names is the parent domain malware-cdn.example.
        model.add(QStringLiteral("cdn.malware-cdn.example"), {}, {}, {}, {}, false);
        QVERIFY(needed.wait(10000));
        QVERIFY(settle(runner));
        QCOMPARE(model.total(), before);
        QCOMPARE(runner.noticeTone(), QString());
        const QVariantMap assessment = needed.first().first().toMap();
        QVERIFY(assessment.value("highRisk").toBool());
        QCOMPARE(assessment.value("bypasses").toList().first().toMap().value("domain").toString(), QStringLiteral("malware-cdn.example"));

        QSignalSpy added(&model, &DnsListModel::added);
        // The same domain with true as the last argument, plus a note, a workstation id and its
        // label, is added, and the success notice quotes the label.
        model.add(QStringLiteral("cdn.malware-cdn.example"), QStringLiteral("Vendor"), f.vm(0), QStringLiteral("Ana · WS"), {}, true);
        QVERIFY(added.wait(10000));
        QCOMPARE(model.total(), before + 1);
        QCOMPARE(runner.noticeTone(), QStringLiteral("success"));
        QCOMPARE(runner.noticeText(), QStringLiteral("cdn.malware-cdn.example added to the allowlist for Ana · WS."));

        // The same entry again is a duplicate: the server's error text.
        model.add(QStringLiteral("cdn.malware-cdn.example"), {}, f.vm(0), QStringLiteral("Ana · WS"), {}, true);
        // The duplicate is refused, and the notice passes on the server's error text.
        QVERIFY(settle(runner));
        QCOMPARE(runner.noticeTone(), QStringLiteral("error"));
        QVERIFY(runner.noticeText().contains(QStringLiteral("already on the list")));
        // A 409 without `error` or an acknowledgement request reads "That rule already exists.".
        f.demo.server->router().injectFault("POST", QStringLiteral("/api/korvanedns/lists/{}"),
                                           RouteFault{409, RouteFault::Body::Bare});
        // The injected bare 409 answers this POST, so the model shows its generic text, and total
        // stays at the earlier count.
        model.add(QStringLiteral("fresh.example"), {}, {}, {}, {}, false);
        QVERIFY(settle(runner));
        QCOMPARE(runner.noticeText(), QStringLiteral("That rule already exists."));
        QCOMPARE(model.total(), before + 1);
    }

    void typingAssessesOncePerPause()
    {
        test::DnsFixture f;
        DnsListModel model;
        model.setApi(f.api.get());
        model.setKind(QStringLiteral("allow"));
        // Ten edits 10 ms apart grow the text from 13 to 22 characters, ending with the full
        // domain. Each edit restarts the 150 ms delay, so only one assessment is requested. The
        // 300 ms wait after the first line change gives a second request time to appear if one
        // were made.
        model.setAssessmentDelayMs(150);
        const QString domain = QStringLiteral("x.evil-payload.example");
        for (int i = 1; i <= 10; ++i) {
            model.domainEdited(domain.left(i + 12));
            QTest::qWait(10);
        }
        QSignalSpy line(&model, &DnsListModel::assessmentLineChanged);
        QVERIFY(line.wait(5000));
        QTest::qWait(300);
        QCOMPARE(f.area().assessmentCount(), 1);
        QCOMPARE(model.assessmentLine(), QStringLiteral("Reopens a high-risk block: *.evil-payload.example"));
        // A whitespace-only domain clears the line at once.
        model.domainEdited(QStringLiteral("  "));
        QCOMPARE(model.assessmentLine(), QString());
    }

    void importReportsLinesAndLeavesTheListOnFailure()
    {
        test::DnsFixture f;
        ActionRunner runner;
        runner.setApi(f.api.get());
        DnsListModel model;
        model.setApi(f.api.get());
        model.setRunner(&runner);
        model.reload();
        QVERIFY(QTest::qWaitFor([&] { return model.loaded(); }, 10000));
        const int before = model.total();

        // The failed import leaves the deny list exactly as it was, so neither of the two lines is
        // added.
        f.area().failNextImport();
        model.importText(QStringLiteral("one.example\ntwo.example"), {});
        QVERIFY(settle(runner));
        QCOMPARE(runner.noticeTone(), QStringLiteral("error"));
        QCOMPARE(int(f.state().deny.size()), before);

        QSignalSpy imported(&model, &DnsListModel::imported);
        // The notice gives counts of 2 added, 1 already present and 5 invalid, then lists only the
        // first three of the five invalid lines (2, 6 and 7), followed by an ellipsis.
        model.importText(QStringLiteral("one.example\nbad domain\ntwo.example,why\nstealer-c2.example\n#c\nx\ny\nz\nw"), QStringLiteral("default"));
        QVERIFY(imported.wait(10000));
        QCOMPARE(runner.noticeText(), QStringLiteral("Import: 2 added, 1 already present, 5 invalid — line 2: bad domain; line 6: x; line 7: y …."));
        // total changes only after the model reloads, so it is awaited apart from the imported
        // signal.
        QVERIFY(QTest::qWaitFor([&] { return model.total() == before + 2; }, 10000));

        // Beyond 200,000 lines: the server's own words.
        QString huge;
        // 200001 lines of "a\n" come to 400002 characters, one line over the line limit yet far
        // below 16 MB, so the line count alone triggers the server's message.
        huge.reserve(200001 * 2);
        for (int i = 0; i < 200001; ++i)
            huge += QStringLiteral("a\n");
        model.importText(huge, {});
        QVERIFY(settle(runner));
        QCOMPARE(runner.noticeText(), QStringLiteral("The import is too large: at most 16 MB and 200,000 lines at a time."));
    }

    // When a body carries a message or an error field, its text is shown. A bare, non-JSON or
    // malformed body gives the fallback text, even with status 200.
    void unreadableAnswersGiveTheFallback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("body");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("500 message") << 500 << int(RouteFault::Body::Message) << QByteArray("Down for maintenance.") << "Down for maintenance.";
        QTest::newRow("403 error only") << 403 << int(RouteFault::Body::ErrorOnly) << QByteArray("Nope.") << "Nope.";
        QTest::newRow("502 bare") << 502 << int(RouteFault::Body::Bare) << QByteArray() << "Failed to load the list.";
        QTest::newRow("200 non-JSON") << 200 << int(RouteFault::Body::NonJson) << QByteArray() << "Failed to load the list.";
        QTest::newRow("200 malformed") << 200 << int(RouteFault::Body::MalformedJson) << QByteArray() << "Failed to load the list.";
    }
    void unreadableAnswersGiveTheFallback()
    {
        QFETCH(int, status);
        QFETCH(int, body);
        QFETCH(QByteArray, text);
        test::DnsFixture f;
        RouteFault fault;
        fault.status = status;
        fault.body = RouteFault::Body(body);
        fault.text = text;
        // The fault replaces the GET answers for list paths, so the model ends with the expected
        // error and no rows.
        f.demo.server->router().injectFault("GET", QStringLiteral("/api/korvanedns/lists/{}"), fault);
        DnsListModel model;
        model.setApi(f.api.get());
        model.reload();
        QVERIFY(QTest::qWaitFor([&] { return !model.loading(); }, 10000));
        QTEST(model.errorText(), "expected");
        QCOMPARE(model.rowCount(), 0);

        // The same answers through the generic loader.
        f.demo.server->router().injectFault("GET", QStringLiteral("/api/korvanedns/settings/severity"), fault);
        // The generic loader is given the same fallback text. It must report the same errors and
        // leave its value invalid.
        DnsLoader loader;
        loader.setApi(f.api.get());
        loader.setFallback(QStringLiteral("Failed to load the list."));
        loader.load(QStringLiteral("/api/korvanedns/settings/severity"));
        QVERIFY(QTest::qWaitFor([&] { return !loader.loading(); }, 10000));
        QTEST(loader.errorText(), "expected");
        QVERIFY(!loader.value().isValid());
    }
};

QTEST_GUILESS_MAIN(TstDnsFilterDemo)
#include "tst_dnsfilter_demo.moc"
