// The pure rules of the policy editors, as tables.

#include "console/policies/accountrules.h"
#include "console/policies/filterrules.h"
#include "console/policies/findingsmodel.h"
#include "console/policies/monitoringpolicy.h"
#include "console/policies/privacycontrols.h"
#include "console/policies/releaserules.h"
#include "console/retention/retentionrules.h"
#include "console/policies/settingrules.h"

#include <QAbstractItemModelTester>
#include <functional>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace korvane;
using namespace korvane::policies;
using namespace korvane::retention;

namespace {
// Builds a response with only a status and a body set, so the read functions can be tested without
// a server.
ApiResponse answer(int status, const QByteArray &body)
{
    ApiResponse r;
    r.status = status;
    r.body = body;
    return r;
}

// toJson uses its default indented format, which writes "key": value with a space after the colon.
// policyReadNeedsEveryToggle relies on that spacing when it patches the text.
QByteArray policyJson(const QJsonObject &toggles, int version = 2)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("toggles"), toggles},
                                     {QStringLiteral("version"), version},
                                     {QStringLiteral("virtualMachineId"), QJsonValue()}})
        .toJson();
}

// The typo rule in its plain form, without any shortcut: every well-known domain measured.
QString plainTypoSuggestion(const QString &domain)
{
    // A well-known domain never suggests itself.
    if (wellKnownDomains().contains(domain))
        return {};
    QString best;
    // bestDistance is only read after best has been set, so its starting value never matters.
    int bestDistance = 0;
    for (const QString &known : wellKnownDomains()) {
        const int distance = levenshtein(domain, known);
        // Domains of up to 8 characters allow one edit; longer ones allow two. The strict < keeps
        // the first candidate on a tie, so list order decides. Example: ebey.com is one edit from
        // ebay.com and is suggested, while ebey.co is two edits away and is not.
        if (distance <= (known.size() <= 8 ? 1 : 2) && (best.isEmpty() || distance < bestDistance)) {
            best = known;
            bestDistance = distance;
        }
    }
    return best;
}

// A name a few random edits away from `name`.
QString mutated(const QString &name, int edits, QRandomGenerator &random)
{
    // Only characters that can appear in a domain, so mutated names stay plausible.
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.-");
    QString s = name;
    for (int i = 0; i < edits; ++i) {
        const QChar c = alphabet.at(random.bounded(int(alphabet.size())));
        // at ranges from 0 to size, so an insert can append. A remove or a replace at size does
        // nothing, so a name can come back unchanged.
        const int at = random.bounded(int(s.size()) + 1);
        // Insert, remove and replace are equally likely for each edit.
        switch (random.bounded(3)) {
        case 0: s.insert(at, c); break;
        case 1: if (at < s.size()) s.remove(at, 1); break;
        default: if (at < s.size()) s[at] = c; break;
        }
    }
    return s;
}

// Every toggle key set to the same value, as a base for building full policies.
Toggles all(bool on)
{
    Toggles t;
    for (const QString &key : toggleKeys())
        t.insert(key, on);
    return t;
}
} // namespace

// Table-driven checks of the pure rule functions, with no server involved: each *_data slot feeds
// its slot row by row.
class PolicyRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty message means checkDomain returns no finding. error separates findings that block
    // saving from warnings such as typo suggestions.
    void domainCheck_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::addColumn<bool>("error");
        QTest::newRow("plain") << "example.com" << "" << false;
        QTest::newRow("star skipped") << "*" << "" << false;
        // Scheme, path, query and case are removed before the host is checked, so a full pasted
        // address passes.
        QTest::newRow("full address with path passes") << "https://Example.com/some/path?q=1" << "" << false;
        QTest::newRow("leading dot") << ".example.org" << "" << false;
        QTest::newRow("space") << "exa mple.com" << "contains a space — one domain per line" << true;
        // A scheme with a single slash is reported as a mistyped address rather than as a bad
        // domain.
        QTest::newRow("other scheme, one slash") << "ftp:/example.com" << "looks like a mistyped address — use just the domain" << true;
        QTest::newRow("mistyped web scheme") << "htps://example.com" << "looks like a mistyped address — use just the domain" << true;
        QTest::newRow("scheme only") << "https://" << "no domain in it" << true;
        QTest::newRow("bare word") << "localhost" << "missing the ending, e.g. .com" << true;
        // The comma form only reaches checkDomain as one entry when the list is not split on
        // commas.
        QTest::newRow("comma line in one entry") << "a.com,b.com" << "not a valid domain" << true;
        QTest::newRow("underscore") << "my_site.com" << "not a valid domain" << true;
        QTest::newRow("leading hyphen") << "-site.com" << "not a valid domain" << true;
        QTest::newRow("trailing dot") << "site.com." << "not a valid domain" << true;
        QTest::newRow("port stripped") << "https://example.net:8443/x" << "" << false;
        QTest::newRow("typo of a long domain") << "youtubee.com" << "did you mean youtube.com?" << false;
        QTest::newRow("typo, upper case and path") << "https://FACEBOK.com/groups" << "did you mean facebook.com?" << false;
        QTest::newRow("extra label is too far") << "www.youtubee.com" << "" << false;
        // ebey.co is two edits from ebay.com, which is 8 characters long and so allows only one.
        QTest::newRow("two edits from a short domain") << "ebey.co" << "" << false;
        QTest::newRow("one edit from a short domain") << "ebey.com" << "did you mean ebay.com?" << false;
        QTest::newRow("well-known itself") << "twitch.tv" << "" << false;
        // The entry is equally close to another well-known domain, and the one earlier in
        // wellKnownDomains is named, matching the strict < in plainTypoSuggestion.
        QTest::newRow("tie names the earlier") << "tittor.com" << "did you mean twitter.com?" << false;
        QTest::newRow("tie names the earlier 2") << "fiveo.com" << "did you mean vimeo.com?" << false;
    }
    void domainCheck()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(bool, error);
        const auto finding = checkDomain(entry);
        QCOMPARE(finding.has_value(), !message.isEmpty());
        if (finding) {
            QCOMPARE(finding->message, message);
            QCOMPARE(finding->error, error);
            // The finding carries the trimmed entry as typed, not the reduced host.
            QCOMPARE(finding->entry, entry.trimmed());
        }
    }

    // ok.com gives no finding, so four entries yield three findings. The errors come first, and
    // bad word, the earlier error in the input, leads.
    void findingsPutErrorsFirst()
    {
        const auto findings = checkDomains({QStringLiteral("youtubee.com"), QStringLiteral("bad word"),
                                            QStringLiteral("ok.com"), QStringLiteral("nodot")});
        QCOMPARE(findings.size(), 3);
        QVERIFY(findings[0].error && findings[1].error && !findings[2].error);
        QCOMPARE(findings[0].entry, QStringLiteral("bad word"));
        QVERIFY(hasDomainError(findings));
        // A typo warning alone does not count as an error.
        QVERIFY(!hasDomainError(checkDomains({QStringLiteral("youtubee.com")})));
    }

    // The fixed seed makes the random run repeat exactly. Each round applies 0 to 3 edits to a
    // well-known domain and requires the fast check to match the brute-force one.
    void typoCheckAgreesWithTheFullMeasure()
    {
        // The check rules candidates out before measuring; it must name what measuring every one names.
        QRandomGenerator random(20261217);
        int warned = 0;
        for (int round = 0; round < 4000; ++round) {
            const QString &known = wellKnownDomains().at(random.bounded(int(wellKnownDomains().size())));
            const QString name = mutated(known, random.bounded(4), random);
            const QString expected = plainTypoSuggestion(name);
            QCOMPARE(typoSuggestion(name), expected);
            warned += !expected.isEmpty();
        }
        // Without enough names inside the edit threshold, agreement would come mostly from names
        // that both checks ignore.
        QVERIFY2(warned > 1000, "the generated names must reach the warning often");
        QCOMPARE(typoSuggestion(QStringLiteral("youtube.com")), QString());
        // typoSuggestion does not lower-case its input, so upper case finds nothing here;
        // checkDomain lower-cases before calling it.
        QCOMPARE(typoSuggestion(QStringLiteral("YOUTUBEE.COM")), QString()); // the caller lower-cases
    }

    // The incremental check must always return exactly what a full checkDomains returns.
    // lastChecked counts how many lines the latest update actually re-checked.
    void editsReCheckOnlyWhatChanged()
    {
        QStringList entries;
        // Every 7th line is an error and every other 5th line is the same typo warning, which
        // creates repeated lines; the rest are valid.
        for (int i = 0; i < 200; ++i)
            entries << (i % 7 == 0 ? QStringLiteral("bad entry %1").arg(i) : i % 5 == 0 ? QStringLiteral("youtubee.com")
                                                                                       : QStringLiteral("site%1.org").arg(i));
        IncrementalDomainCheck check;
        QCOMPARE(check.update(entries), checkDomains(entries));
        QCOMPARE(check.lastChecked(), 200);

        // Each edit has a name for the failure message, the change it makes, and the number of
        // lines it should re-check.
        struct Edit { const char *name; std::function<void(QStringList &)> apply; qsizetype checked; };
        const QList<Edit> edits = {
            {"one letter in the middle", [](QStringList &l) { l[100] = QStringLiteral("site100.or"); }, 1},
            {"a line appended", [](QStringList &l) { l << QStringLiteral("nodot"); }, 1},
            {"a line removed at the start", [](QStringList &l) { l.removeFirst(); }, 0},
            {"a line inserted", [](QStringList &l) { l.insert(50, QStringLiteral("faceboook.com")); }, 1},
            {"a repeated line removed", [](QStringList &l) { l.removeAt(l.indexOf(QStringLiteral("youtubee.com"))); }, 0},
            {"two lines far apart", [](QStringList &l) { l[3] = QStringLiteral("x y"); l[190] = QStringLiteral("z.com"); }, 188},
            {"everything", [](QStringList &l) { l = {QStringLiteral("ebey.com")}; }, 1},
            {"nothing left", [](QStringList &l) { l.clear(); }, 0},
        };
        for (const Edit &edit : edits) {
            edit.apply(entries);
            QCOMPARE(check.update(entries), checkDomains(entries));
            QVERIFY2(check.lastChecked() == edit.checked, edit.name);
        }
    }

    // The incremental comparison must agree with sameAsSets, both on the whole loaded list and
    // after every single edit. Case and duplicates do not matter.
    void setComparisonFollowsEachEdit()
    {
        // Each step is compared against the loaded list as a whole set and edit by edit; both must agree.
        const QStringList loaded = {QStringLiteral("a.com"), QStringLiteral("B.com"), QStringLiteral("a.com")};
        IncrementalSetComparison comparison(loaded);
        const QList<std::pair<QStringList, bool>> steps = {
            {loaded, true},
            {{QStringLiteral("b.com"), QStringLiteral("A.COM")}, true},
            {{QStringLiteral("b.com"), QStringLiteral("A.COM"), QStringLiteral("b.com")}, true},
            {{QStringLiteral("b.com"), QStringLiteral("A.COM"), QStringLiteral("c.com")}, false},
            {{QStringLiteral("a.com"), QStringLiteral("a.com")}, false}, // one missing
            {{QStringLiteral("a.com"), QStringLiteral("c.com"), QStringLiteral("b.com")}, false},
            {{QStringLiteral("a.com"), QStringLiteral("b.com")}, true},
            {{}, false},
            {{QStringLiteral("B.COM"), QStringLiteral("x"), QStringLiteral("a.com")}, false},
            {{QStringLiteral("B.COM"), QStringLiteral("a.com")}, true},
        };
        for (const auto &[entries, same] : steps) {
            QCOMPARE(comparison.update(entries), same);
            QCOMPARE(sameAsSets(entries, loaded), same);
        }
        // One line appended to a long list is one look-up, not one per line.
        QStringList many;
        for (int i = 0; i < 500; ++i)
            many << QStringLiteral("site%1.org").arg(i);
        IncrementalSetComparison big(many);
        QVERIFY(big.update(many));
        QVERIFY(!big.update(many + QStringList{QStringLiteral("extra.org")}));
        QCOMPARE(big.lastLookedUp(), 1);
        QVERIFY(big.update(many));
        // A comparison built with no loaded list matches only an empty list.
        QVERIFY(IncrementalSetComparison().update({}));
        QVERIFY(!IncrementalSetComparison().update({QStringLiteral("a.com")}));
    }

    void findingsModelFollowsEachEdit()
    {
        FindingsModel model;
        // With QtTest reporting, any inconsistency the tester finds fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto finding = [](const char *entry, bool error) {
            return DomainFinding{QString::fromLatin1(entry), QStringLiteral("m"), error};
        };
        const QList<QList<DomainFinding>> steps = {
            {finding("a", true), finding("b", true), finding("c", false)},
            {finding("a", true), finding("x", true), finding("b", true), finding("c", false)},
            {finding("a", true), finding("c", false)},
            {finding("z", false)},
            {},
            {finding("a", true)},
        };
        int inserted = 0;
        // Adds up every inserted row, including ranges, so re-inserting rows that stayed would
        // show up in the total.
        connect(&model, &QAbstractItemModel::rowsInserted, &model,
                [&inserted](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        for (const QList<DomainFinding> &step : steps) {
            model.setFindings(step);
            QCOMPARE(model.findings(), step);
            QCOMPARE(model.rowCount(), step.size());
            QCOMPARE(model.hasError(), hasDomainError(step));
            for (int row = 0; row < model.rowCount(); ++row)
                QCOMPARE(model.data(model.index(row), FindingsModel::FindingTextRole).toString(),
                         step[row].entry + QStringLiteral(" — m"));
        }
        // 3 at first, "x" alone, "a" at the end: rows that stay are never inserted again.
        QCOMPARE(inserted, 5);
    }

    // Pins the size of the list that the typo tests draw from.
    void wellKnownListHas25() { QCOMPARE(wellKnownDomains().size(), 25); }

    // The second argument also splits on commas. Lines are trimmed, blank lines dropped and \r\n
    // handled. Without comma splitting, b.com,c.com stays one entry.
    void listParsing()
    {
        QCOMPARE(parseList(QStringLiteral(" a.com \r\n\n b.com,c.com \n"), false),
                 (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com,c.com")}));
        // Empty pieces between commas are dropped as well.
        QCOMPARE(parseList(QStringLiteral(" a.com \n b.com, c.com ,,\n"), true),
                 (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com")}));
    }

    void comparisons()
    {
        const QStringList base = {QStringLiteral("a.com"), QStringLiteral("B.com")};
        // The global panel: reordering, case and duplicates are no change.
        QVERIFY(sameAsSets(base, {QStringLiteral("b.com"), QStringLiteral("A.com"), QStringLiteral("a.com")}));
        QVERIFY(!sameAsSets(base, {QStringLiteral("a.com")}));
        // The guard panel compares exactly, so both are changes there.
        QVERIFY(base != (QStringList{QStringLiteral("B.com"), QStringLiteral("a.com")}));
        QVERIFY(base != (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com")}));
    }

    // The user's entries stay first, exactly as typed. Of the fixed entries, olk and outlook count
    // as already present, the latter through " Outlook.EXE ", so the merge appends the rest
    // starting at hxoutlook.
    void mergingFixedLists()
    {
        const QStringList merged = mergeFixed({QStringLiteral("zoom"), QStringLiteral(" Outlook.EXE "), QStringLiteral("olk")},
                                              desktopEmailApps());
        QCOMPARE(merged.mid(0, 3), (QStringList{QStringLiteral("zoom"), QStringLiteral(" Outlook.EXE "), QStringLiteral("olk")}));
        QCOMPARE(merged.size(), 3 + desktopEmailApps().size() - 2);
        QCOMPARE(merged.at(3), QStringLiteral("hxoutlook"));
        QCOMPARE(merged.last(), QStringLiteral("wlmail"));
        QVERIFY(mergeTooltip(desktopEmailApps()).startsWith(QStringLiteral("Adds: outlook, olk, hxoutlook")));
    }

    // Returns the uncovered GitHub sites found in neither list, comparing trimmed and
    // case-insensitive. Once both of the two sites named here are present, the list is fully
    // covered.
    void uncoveredSites()
    {
        QCOMPARE(missingUncoveredSites({}, {}), uncoveredGitHubSites());
        QCOMPARE(missingUncoveredSites({QStringLiteral(" GIST.github.com ")}, {}), QStringList{QStringLiteral("github.dev")});
        QVERIFY(missingUncoveredSites({}, {QStringLiteral("github.dev"), QStringLiteral("gist.github.com")}).isEmpty());
    }

    void guardSummary_data()
    {
        QTest::addColumn<QList<GuardReport>>("reports");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("attention");
        // By default a report is fresh and running, with an Ok platform result and no downgrade.
        // Each row changes only the fields it tests.
        const auto report = [](bool stale, const QString &mechanism, int domains, const QString &result = QStringLiteral("Ok"),
                               const QString &service = QStringLiteral("Running"), const QString &downgrade = {}) {
            GuardReport r;
            r.virtualMachineId = QStringLiteral("vm");
            r.isStale = stale;
            r.blockingMechanism = mechanism;
            r.blockedDomainCount = domains;
            r.guardLastPlatformResult = result;
            r.guardServiceState = service;
            r.enforcementDowngradeReason = downgrade;
            return r;
        };
        const QString hosts = QStringLiteral("Hosts");
        QTest::newRow("one blocking") << QList<GuardReport>{report(false, hosts, 3)}
                                      << QStringList{QStringLiteral("1 of 1 machine is blocking websites right now.")} << false;
        // A machine counts as blocking only when it is fresh, has a mechanism other than None and
        // blocks more than zero domains. Any fresh machine that is not blocking sets attention.
        QTest::newRow("fresh but not blocking")
            << QList<GuardReport>{report(false, hosts, 3), report(false, QStringLiteral("None"), 3), report(false, hosts, 0)}
            << QStringList{QStringLiteral("1 of 3 machines are blocking websites right now.")} << true;
        // A stale machine whose last result was Unauthorized is reported as refused, not as
        // silent.
        QTest::newRow("stale and refused counts as refused")
            << QList<GuardReport>{report(false, hosts, 3), report(true, hosts, 3, QStringLiteral("Unauthorized"))}
            << QStringList{QStringLiteral("1 of 2 machines are blocking websites right now."),
                           QStringLiteral("1 machine's guard is being refused by the platform and is enforcing nothing. This clears "
                                          "itself: the guard discards a credential refused three times running, and the agent "
                                          "re-issues one within the half hour.")}
            << true;
        // Five machines: two stale, one downgraded but still counted as blocking, and two with no
        // guard installed. Each group gets its own line, in that order.
        QTest::newRow("silent, downgraded, unguarded")
            << QList<GuardReport>{report(true, hosts, 3), report(true, hosts, 3),
                                  report(false, hosts, 3, QStringLiteral("Ok"), QStringLiteral("Running"), QStringLiteral("No extension.")),
                                  report(false, QStringLiteral("None"), 0, QStringLiteral("Ok"), QStringLiteral("NotInstalled")),
                                  report(false, QStringLiteral("None"), 0, QStringLiteral("Ok"), QStringLiteral("NotInstalled"))}
            << QStringList{QStringLiteral("1 of 5 machines are blocking websites right now — 2 have stopped reporting, so their "
                                          "state is unknown."),
                           QStringLiteral("1 machine is not running the mode this page asks for: No extension."),
                           QStringLiteral("2 machines have an agent but no guard installed, so nothing on them is enforcing this "
                                          "policy. Re-run the suite installer there.")}
            << true;
    }
    void guardSummary()
    {
        QFETCH(QList<GuardReport>, reports);
        QFETCH(QStringList, lines);
        QFETCH(bool, attention);
        const GuardSummary summary = summariseGuards(reports);
        QCOMPARE(summary.lines, lines);
        QCOMPARE(summary.attention, attention);
    }

    void guardSummaryWithoutReports()
    {
        // nullopt means the reports could not be read, and an empty list means none arrived. Each
        // case gets its own explanation.
        QVERIFY(summariseGuards(std::nullopt).lines.first().startsWith(QStringLiteral("Could not load what the machines")));
        QVERIFY(summariseGuards(QList<GuardReport>{}).lines.first().startsWith(QStringLiteral("No machine has reported")));
    }

    // normaliseLogin trims and lower-cases, and removes a github.com address with or without
    // scheme, trailing slashes and a leading @. loginProblem checks the normalised login against
    // the approved list.
    void logins_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("problem");
        QTest::newRow("plain") << "octocat" << "octocat" << "";
        QTest::newRow("pasted profile address") << " https://GitHub.com/Octo-Cat/ " << "octo-cat" << "";
        QTest::newRow("plain scheme") << "http://github.com/dev1" << "dev1" << "";
        QTest::newRow("no scheme") << "GITHUB.COM/dev2//" << "dev2" << "";
        QTest::newRow("at sign") << "@Mona" << "mona" << "";
        QTest::newRow("empty") << "   " << "" << "Type a GitHub username.";
        // An email address is left unchanged and gets its own advice instead of the format error.
        QTest::newRow("email") << "mona@example.com" << "mona@example.com"
                               << "That looks like an email address. Use the GitHub username (e.g. octocat).";
        const QString invalid = QStringLiteral("Not a valid GitHub username: letters, numbers and single hyphens, up to 39 characters.");
        QTest::newRow("doubled hyphen") << "octo--cat" << "octo--cat" << invalid;
        QTest::newRow("leading hyphen") << "-octo" << "-octo" << invalid;
        QTest::newRow("trailing hyphen") << "octo-" << "octo-" << invalid;
        // 39 characters is the longest accepted login; one more fails.
        QTest::newRow("39 characters") << QString(39, QLatin1Char('a')) << QString(39, QLatin1Char('a')) << "";
        QTest::newRow("40 characters") << QString(40, QLatin1Char('a')) << QString(40, QLatin1Char('a')) << invalid;
        // Korvane-CI normalises to korvane-ci, which is already in the approved list passed below.
        QTest::newRow("already approved") << "Korvane-CI" << "korvane-ci" << "korvane-ci is already approved.";
    }
    void logins()
    {
        QFETCH(QString, typed);
        QFETCH(QString, login);
        QFETCH(QString, problem);
        QCOMPARE(normaliseLogin(typed), login);
        QCOMPARE(loginProblem(normaliseLogin(typed), {QStringLiteral("korvane-ci")}), problem);
    }

    // A preset of -1 means the period is custom. customNumber and customDays describe the custom
    // field, and chosenHours must turn the choice back into the same hours.
    void periods_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("preset");
        QTest::addColumn<double>("customNumber");
        QTest::addColumn<bool>("customDays");
        QTest::newRow("24 h") << 24 << "24 hours" << 0 << 1.0 << true;
        QTest::newRow("48 h") << 48 << "48 hours" << 1 << 2.0 << true;
        // 72 hours divides evenly into days but matches no preset, so it shows as 3 custom days;
        // 30 hours stays in hours.
        QTest::newRow("72 h") << 72 << "3 days" << -1 << 3.0 << true;
        QTest::newRow("30 h") << 30 << "30 hours" << -1 << 30.0 << false;
        QTest::newRow("1 h") << 1 << "1 hour" << -1 << 1.0 << false;
        QTest::newRow("7 days") << 168 << "7 days" << 3 << 7.0 << true;
    }
    void periods()
    {
        QFETCH(int, hours);
        QFETCH(QString, text);
        QFETCH(int, preset);
        QFETCH(double, customNumber);
        QFETCH(bool, customDays);
        QCOMPARE(periodText(hours), text);
        const PeriodChoice choice = initialChoice(hours);
        QCOMPARE(choice.presetIndex, preset);
        QCOMPARE(choice.customNumber, customNumber);
        QCOMPARE(choice.customDays, customDays);
        QCOMPARE(chosenHours(choice), std::optional<int>(hours));
    }

    // Zero and anything above 87600 hours are refused. Days are multiplied by 24 first, and a
    // fractional hour is rounded: 1.6 becomes 2.
    void customPeriodLimits()
    {
        QVERIFY(!chosenHours({-1, 0, false}));
        QVERIFY(!chosenHours({-1, 87601, false}));
        QVERIFY(!chosenHours({-1, 3651, true})); // 87624 hours
        QCOMPARE(chosenHours({-1, 87600, false}), std::optional<int>(87600));
        QCOMPARE(chosenHours({-1, 1.6, false}), std::optional<int>(2));
        QVERIFY(!chosenHours({-1, std::numeric_limits<double>::infinity(), true}));
    }

    // Only a body with an impact object counts. A plain message and text that is not JSON both
    // give no impact.
    void retentionConflictNeedsImpact()
    {
        QVERIFY(!retentionImpactFrom(R"({"message":"Would delete."})"));
        QVERIFY(!retentionImpactFrom("not json"));
        const auto impact = retentionImpactFrom(R"({"impact":{"eligibleCount":3,"eligibleBytes":2048,"bytesEstimated":true}})");
        QVERIFY(impact);
        QCOMPARE(impact->eligibleCount, qint64(3));
        QVERIFY(impact->bytesEstimated);
    }

    // Each row changes one or two fields of an otherwise valid form. The first problem found in
    // the fixed order of checks is reported.
    void releaseChecks_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("problem");
        const QString required = QStringLiteral("Version, hash, and signature are required.");
        const QString https = QStringLiteral("The download URL must be an absolute https:// URL.");
        const QString hash = QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters.");
        const QString size = QStringLiteral("Size (bytes) must be a positive whole number.");
        QTest::newRow("complete") << QVariantMap{} << "";
        QTest::newRow("blank version") << QVariantMap{{"version", "  "}} << required;
        // A blank signature is reported ahead of the bad URL, so the required fields are checked
        // first.
        QTest::newRow("blank signature, bad url") << QVariantMap{{"signature", ""}, {"downloadUrl", "x"}} << required;
        QTest::newRow("no url") << QVariantMap{{"downloadUrl", " "}}
                                << "A download URL is required -- a release an agent cannot fetch is not a release.";
        QTest::newRow("http") << QVariantMap{{"downloadUrl", "http://releases.example/a.msi"}} << https;
        QTest::newRow("relative") << QVariantMap{{"downloadUrl", "/agent/a.msi"}} << https;
        QTest::newRow("no host") << QVariantMap{{"downloadUrl", "https:///a.msi"}} << https;
        QTest::newRow("63 characters") << QVariantMap{{"hash", QString(63, QLatin1Char('a'))}} << hash;
        QTest::newRow("non-hex") << QVariantMap{{"hash", QString(63, QLatin1Char('a')) + QLatin1Char('g')}} << hash;
        // Upper-case hex is accepted, so the hash check ignores case.
        QTest::newRow("upper case") << QVariantMap{{"hash", QString(64, QLatin1Char('A'))}} << "";
        QTest::newRow("1.5") << QVariantMap{{"sizeBytes", "1.5"}} << size;
        QTest::newRow("0") << QVariantMap{{"sizeBytes", "0"}} << size;
        // The size is optional: blank passes, but 0 or a fraction fails.
        QTest::newRow("blank size") << QVariantMap{{"sizeBytes", "  "}} << "";
    }
    void releaseChecks()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, problem);
        // The fields follow ReleaseForm's declaration order, which ends with the minimum supported
        // version and then sizeBytes.
        ReleaseForm form{QStringLiteral("1.2.0"), QStringLiteral("Pilot"), QString(64, QLatin1Char('b')),
                         QStringLiteral("sig"), QStringLiteral("https://releases.example/a.msi"), QString(), QStringLiteral("10")};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // Any key other than version, hash, signature or downloadUrl falls through to
            // sizeBytes.
            QString *field = it.key() == "version" ? &form.version : it.key() == "hash" ? &form.hash
                           : it.key() == "signature" ? &form.signature : it.key() == "downloadUrl" ? &form.downloadUrl
                                                                                                 : &form.sizeBytes;
            *field = it.value().toString();
        }
        QCOMPARE(releaseFormProblem(form), problem);
    }

    void releaseBody()
    {
        // Every field carries surrounding spaces, and the minimum version is only a space, to show
        // the trimming and null rules of the request body.
        const ReleaseForm form{QStringLiteral(" 1.2.0 "), QStringLiteral("Pilot"), QStringLiteral(" ") + QString(64, QLatin1Char('C')),
                               QStringLiteral(" sig "), QStringLiteral(" https://r.example/a.msi "), QStringLiteral(" "), QString()};
        const QJsonObject body = releaseRequestBody(form);
        QCOMPARE(body.value("version").toString(), QStringLiteral("1.2.0"));
        QCOMPARE(body.value("hash").toString(), QString(64, QLatin1Char('C'))); // as typed, trimmed
        QVERIFY(body.value("minimumSupportedVersion").isNull());
        QVERIFY(body.value("sizeBytes").isNull());
        QCOMPARE(body.value("downloadUrl").toString(), QStringLiteral("https://r.example/a.msi"));
    }

    // Non-super users can never edit. Override-only settings can be edited only per workstation,
    // and a workstation view also needs the setting to be overridable, while the global view
    // ignores that.
    void settingsEditability_data()
    {
        QTest::addColumn<bool>("super");
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("overrideOnly");
        QTest::addColumn<bool>("overridable");
        QTest::addColumn<bool>("editable");
        QTest::newRow("super, global") << true << true << false << true << true;
        QTest::newRow("override-only in global") << true << true << true << true << false;
        QTest::newRow("override-only in workstation") << true << false << true << true << true;
        QTest::newRow("not overridable in workstation") << true << false << false << false << false;
        QTest::newRow("not overridable in global") << true << true << false << false << true;
        QTest::newRow("administrator") << false << true << false << true << false;
    }
    void settingsEditability()
    {
        QFETCH(bool, super);
        QFETCH(bool, global);
        QFETCH(bool, overrideOnly);
        QFETCH(bool, overridable);
        QFETCH(bool, editable);
        QCOMPARE(settingEditable(super, global, overrideOnly, overridable), editable);
    }

    // Numbers must be non-negative whole numbers, including 0. Times are HH:MM with the hour below
    // 24, and a choice must be one of the setting's listed choices.
    void settingValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("number") << "Heartbeat.OfflineSeconds" << "120" << true;
        QTest::newRow("zero") << "Recording.PauseMinutes" << "0" << true;
        QTest::newRow("blank number") << "Heartbeat.OfflineSeconds" << "" << false;
        QTest::newRow("partial number") << "Heartbeat.OfflineSeconds" << "12a" << false;
        QTest::newRow("negative") << "Heartbeat.OfflineSeconds" << "-5" << false;
        QTest::newRow("decimal") << "Heartbeat.OfflineSeconds" << "1.5" << false;
        QTest::newRow("time") << "Recording.BlackoutStart" << "21:00" << true;
        QTest::newRow("partial time") << "Recording.BlackoutStart" << "21:" << false;
        QTest::newRow("hour 24") << "Recording.BlackoutEnd" << "24:00" << false;
        QTest::newRow("choice") << "Update.Channel" << "Pilot" << true;
        QTest::newRow("other choice") << "Update.Channel" << "Beta" << false;
        QTest::newRow("on") << "Security.SoftwareApproval" << "true" << true;
    }
    void settingValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        const KnownSetting *known = knownSetting(key);
        QVERIFY(known);
        QCOMPARE(settingValueProblem(known->input, known->choices, value).isEmpty(), ok);
    }

    void seventeenKnownSettings() { QCOMPARE(knownSettings().size(), 17); }

    // Of the 19 toggle keys, maintenance is not a capability: all on counts 18, and maintenance
    // alone counts 0.
    void capabilityCountIgnoresMaintenance()
    {
        QCOMPARE(toggleKeys().size(), 19);
        QCOMPARE(capabilityCount(all(true)), 18);
        Toggles t = all(false);
        t[MaintenanceKey] = true;
        QCOMPARE(capabilityCount(t), 0);
    }

    // Confirmation is asked only when maintenance is on together with anti-tamper or violation
    // lockout.
    void maintenanceConfirmation_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("antiTamper");
        QTest::addColumn<bool>("lockout");
        QTest::addColumn<bool>("asks");
        QTest::newRow("maintenance alone") << true << false << false << false;
        QTest::newRow("with anti-tamper") << true << true << false << true;
        QTest::newRow("with lockout") << true << false << true << true;
        QTest::newRow("off") << false << true << true << false;
    }
    void maintenanceConfirmation()
    {
        QFETCH(bool, maintenance);
        QFETCH(bool, antiTamper);
        QFETCH(bool, lockout);
        QFETCH(bool, asks);
        Toggles t = all(false);
        t[MaintenanceKey] = maintenance;
        t[QStringLiteral("antiTamper")] = antiTamper;
        t[QStringLiteral("violationLockout")] = lockout;
        QCOMPARE(needsMaintenanceConfirmation(t), asks);
    }

    // A read fails when any toggle is missing or is not a boolean, and the error message is the
    // fallback text passed in.
    void policyReadNeedsEveryToggle()
    {
        QVERIFY(readMonitoringPolicy(answer(200, policyJson(togglesJson(all(true)))), QStringLiteral("F")).ok());
        QJsonObject missing = togglesJson(all(true));
        missing.remove(QStringLiteral("aiDailyReport"));
        const auto read = readMonitoringPolicy(answer(200, policyJson(missing)), QStringLiteral("F"));
        QVERIFY(!read.ok());
        QCOMPARE(read.error.message, QStringLiteral("F"));
        QByteArray notBool = policyJson(togglesJson(all(true)));
        // The pattern matches toJson's indented output, with its space after the colon, and turns
        // audio into a string.
        notBool.replace("\"audio\": true", "\"audio\": \"true\"");
        QVERIFY(!readMonitoringPolicy(answer(200, notBool), QStringLiteral("F")).ok());
    }

    // With no global policy, exactly one of the nine disclosures is on: the first one, shown as
    // required. With a policy, the states follow its switches, and chromeOnly plays no part.
    void privacyWithoutGlobalPolicy()
    {
        const QList<bool> states = disclosureStates(std::nullopt);
        QCOMPARE(states.size(), 9);
        QCOMPARE(int(std::count(states.cbegin(), states.cend(), true)), 1);
        QCOMPARE(disclosureStatus(disclosureCatalogue().first(), states.first()), QStringLiteral("Enabled and Required"));
        QCOMPARE(disclosureStatus(disclosureCatalogue().at(1), states.at(1)), QStringLiteral("Disabled"));
        Toggles global = all(false);
        global[QStringLiteral("screenRecording")] = true;
        global[QStringLiteral("audio")] = true;
        global[QStringLiteral("chromeOnly")] = true; // not disclosed
        const QList<bool> mirrored = disclosureStates(global);
        // Two disclosed switches are on, and three states end up on.
        QCOMPARE(int(std::count(mirrored.cbegin(), mirrored.cend(), true)), 3);
        QCOMPARE(disclosureStatus(disclosureCatalogue().at(1), true), QStringLiteral("Enabled"));
    }
};

// Runs the rule tables under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(PolicyRules)
#include "tst_policy_rules.moc"
