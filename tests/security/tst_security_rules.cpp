// The pure rules of the security and logs views, and of the workstation report, as tables.

#include "console/media/reportformat.h"
#include "console/security/activitymodel.h"
#include "console/security/auditcatalogue.h"
#include "console/security/auditeventsmodel.h"
#include "console/security/auditexport.h"
#include "console/security/logsaccess.h"
#include "console/security/posturemodel.h"
#include "console/security/violationrules.h"
#include "console/ui/formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace korvane;
using namespace korvane::security;

namespace {
// Table-driven checks of the pure formatting and decision functions behind the violation, posture
// and audit views, the log export gate and the daily workstation report. Every time-dependent rule
// is evaluated against the fixed instant Now, in UTC with the C locale, so the expected strings do
// not depend on the machine's clock, zone or language. Each data function builds rows of input and
// expected output that its paired slot fetches and compares; the other slots assert a few records
// directly. The helpers object and markTexts turn inline JSON into the objects and chip texts the
// rules consume.
const QDateTime Now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
// Zone and Locale are passed to every formatter so any time-of-day text depends only on the input,
// not on the test machine's settings.
const QTimeZone Zone = QTimeZone::utc();
const QLocale Locale = QLocale::c();

// QJsonDocument::fromJson returns a null document on malformed input, so a typo in a test literal
// becomes an empty object instead of failing loudly.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Keeps only the chip texts, in the order violationMarks returns them, so tests can compare
// positions; tones and hints are dropped.
QStringList markTexts(const QJsonObject &v)
{
    QStringList out;
    for (const Chip &c : violationMarks(v, Now, Locale, Zone))
        out << c.text;
    return out;
}
} // namespace

class TestSecurityRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each known violation type maps to a label and a tone of amber, red or grey. The last two
    // rows show the fallback: an unrecognised type, including a known one written in lower case,
    // is shown as its raw text in grey, so the lookup is exact and case-sensitive.
    void violationTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        QTest::newRow("personal") << "PersonalAccountAccess" << "Personal account" << "amber";
        QTest::newRow("app") << "UnauthorizedApplication" << "Unauthorized app" << "amber";
        QTest::newRow("site") << "UnauthorizedSite" << "Blocked website" << "amber";
        QTest::newRow("tamper") << "TamperAttempt" << "Tamper attempt" << "red";
        QTest::newRow("removal") << "RemovalAttempt" << "Removal attempt" << "red";
        QTest::newRow("malware") << "DnsMalwareBlocked" << "Malware domain" << "red";
        QTest::newRow("phishing") << "DnsPhishingBlocked" << "Phishing domain" << "red";
        QTest::newRow("vpn") << "VpnProxyDetected" << "VPN / proxy" << "amber";
        QTest::newRow("tunnel") << "TunnelDetected" << "Tunnel" << "amber";
        QTest::newRow("dns tamper") << "DnsTamperDetected" << "DNS tampering" << "red";
        QTest::newRow("cloud") << "CloudStorageUpload" << "Cloud upload" << "amber";
        QTest::newRow("archive") << "ArchiveUpload" << "Archive upload" << "amber";
        QTest::newRow("large") << "LargeTransfer" << "Large transfer" << "amber";
        QTest::newRow("github") << "GitHubUnapproved" << "Unapproved GitHub" << "amber";
        QTest::newRow("policy") << "PolicyBlocked" << "Policy block" << "grey";
        QTest::newRow("tailscale") << "TailscaleAddressMismatch" << "Unregistered machine" << "red";
        QTest::newRow("unknown: raw, grey") << "ClipboardBurst" << "ClipboardBurst" << "grey";
        QTest::newRow("case matters") << "tamperattempt" << "tamperattempt" << "grey";
    }
    void violationTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        const Chip chip = violationTypeChip(type);
        QCOMPARE(chip.text, label);
        QCOMPARE(chip.tone, tone);
    }

    // Missing, Informational and Low severities give a chip with empty text and tone. Medium and
    // above are upper-cased with amber or red, and any other value is still upper-cased but grey.
    void severityBadges_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::newRow("missing") << "" << "" << "";
        QTest::newRow("informational") << "Informational" << "" << "";
        QTest::newRow("low") << "Low" << "" << "";
        QTest::newRow("medium") << "Medium" << "MEDIUM" << "amber";
        QTest::newRow("high") << "High" << "HIGH" << "red";
        QTest::newRow("critical") << "Critical" << "CRITICAL" << "red";
        QTest::newRow("other") << "Severe" << "SEVERE" << "grey";
    }
    void severityBadges()
    {
        QFETCH(QString, severity);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        const Chip chip = severityBadge(severity);
        QCOMPARE(chip.text, text);
        QCOMPARE(chip.tone, tone);
    }

    // Rows expect rounding to the nearest minute: 29 seconds gives 0m, 30 seconds gives 1m, and
    // 3580 seconds (59m 40s) rounds up to 1h 0m. A deadline at or before Now reads releasing…, and
    // text that does not parse is returned unchanged. The fractional row checks that milliseconds
    // with a Z suffix still parse: a quarter second past fifteen minutes shows 15m.
    void remainingTimes_data()
    {
        QTest::addColumn<QString>("autoClear");
        QTest::addColumn<QString>("expected"); // "" = the time of day follows
        QTest::newRow("90 minutes") << Now.addSecs(90 * 60).toString(Qt::ISODate) << "1h 30m";
        QTest::newRow("30 seconds rounds to a minute") << Now.addSecs(30).toString(Qt::ISODate) << "1m";
        QTest::newRow("29 seconds rounds down") << Now.addSecs(29).toString(Qt::ISODate) << "0m";
        QTest::newRow("exactly an hour") << Now.addSecs(3600).toString(Qt::ISODate) << "1h 0m";
        QTest::newRow("59 minutes 40 seconds") << Now.addSecs(3580).toString(Qt::ISODate) << "1h 0m";
        QTest::newRow("now") << Now.toString(Qt::ISODate) << "releasing…";
        QTest::newRow("past") << Now.addSecs(-5).toString(Qt::ISODate) << "releasing…";
        QTest::newRow("unparsable") << "soon-ish" << "soon-ish";
        QTest::newRow("fractional seconds") << "2026-03-10T12:15:00.250Z" << "15m";
    }
    void remainingTimes()
    {
        QFETCH(QString, autoClear);
        QFETCH(QString, expected);
        // Only a parsable deadline after Now gets the time of day appended in parentheses, so the
        // expected text is completed with format::time in the same locale and zone instead of a
        // hard-coded clock string; past, current and unparsable values must match exactly.
        const QString shown = remainingTime(autoClear, Now, Locale, Zone);
        const QDateTime at = format::parseServerTime(autoClear);
        if (at.isValid() && at > Now)
            QCOMPARE(shown, expected + " (" + format::time(at, Locale, Zone) + ")");
        else
            QCOMPARE(shown, expected);
    }

    void marksFollowTheRecord()
    {
        // A locked, outstanding violation reported by the DNS service. Its deadline is 90 minutes
        // after Now, so four marks are expected in this order: severity, the policy label, LOCKED,
        // and the countdown.
        const QJsonObject dnsLocked = object(R"({"type":"DnsMalwareBlocked","severity":"High","source":"KorvaneDns",
            "policyLabel":"Finance","lockoutInEffect":true,"requiresLockout":true,"violationLockoutEnabled":true,
            "autoClearUtc":"2026-03-10T13:30:00Z","clearedUtc":null})");
        const QStringList marks = markTexts(dnsLocked);
        QCOMPARE(marks.size(), 4);
        QCOMPARE(marks.mid(0, 3), (QStringList{"HIGH", "by Finance", "LOCKED"}));
        // startsWith is used because the countdown ends with the time of day, which the
        // remainingTimes cases already pin.
        QVERIFY(marks.at(3).startsWith("AUTO-RELEASE 1h 30m ("));

        // The policy label only when the DNS filtering service reported it.
        QJsonObject agent = dnsLocked;
        // Only the source changes, so a missing policy mark can come from nothing else.
        agent["source"] = "Agent";
        QVERIFY(!markTexts(agent).contains("by Finance"));

        // LOCKOUT OFF while outstanding; a cleared one loses the mark and the auto-release.
        QJsonObject off = object(R"({"type":"TamperAttempt","severity":"Low","requiresLockout":true,
            "violationLockoutEnabled":false,"lockoutInEffect":false,"clearedUtc":null,
            "autoClearUtc":"2026-03-10T13:00:00Z"})");
        // requiresLockout with violationLockoutEnabled false and no lockout in effect puts LOCKOUT
        // OFF first, and its hint explains why no notice is shown.
        QCOMPARE(markTexts(off).first(), QStringLiteral("LOCKOUT OFF"));
        QCOMPARE(violationMarks(off, Now, Locale, Zone).first().hint,
                 QStringLiteral("This violation would hold a full-screen notice, but Violation lockout is switched "
                                "off for this machine."));
        // Any clearedUtc value empties the list: a cleared record carries neither LOCKOUT OFF nor
        // AUTO-RELEASE, and the Low severity contributes no mark of its own.
        off["clearedUtc"] = "2026-03-10T11:00:00Z";
        QVERIFY(markTexts(off).isEmpty());
    }

    void bannersCountOnlyOutstanding()
    {
        // Parses a JSON array literal and hands it to violationBanners.
        const auto banners = [](const char *json) {
            return violationBanners(QJsonDocument::fromJson(json).array());
        };
        // One record of each kind checks the singular wording, with an explicit null clearedUtc
        // treated as outstanding.
        Banners b = banners(R"([{"lockoutInEffect":true,"clearedUtc":null},
                                {"requiresLockout":true,"violationLockoutEnabled":false,"clearedUtc":null}])");
        QCOMPARE(b.lockouts, QStringLiteral("1 machine is showing a lockout notice right now."));
        QCOMPARE(b.lockoutOff, QStringLiteral("1 violation would show a full-screen notice, but Violation lockout "
                                              "is switched off for that machine."));
        // Records with no clearedUtc key also count as outstanding. Two lockouts and two
        // lockout-off records give the plural wording; the fifth record is cleared and excluded,
        // so the lockout-off count is 2, not 3.
        b = banners(R"([{"lockoutInEffect":true},{"lockoutInEffect":true},
                        {"requiresLockout":true,"violationLockoutEnabled":false},
                        {"requiresLockout":true,"violationLockoutEnabled":false},
                        {"requiresLockout":true,"violationLockoutEnabled":false,"clearedUtc":"2026-03-01T00:00:00Z"}])");
        QCOMPARE(b.lockouts, QStringLiteral("2 machines are showing a lockout notice right now."));
        QCOMPARE(b.lockoutOff, QStringLiteral("2 violations would show a full-screen notice, but Violation lockout "
                                              "is switched off for those machines."));
        // Once cleared, the LOCKOUT OFF violation no longer counts.
        b = banners(R"([{"requiresLockout":true,"violationLockoutEnabled":false,"clearedUtc":"2026-03-01T00:00:00Z"}])");
        QVERIFY(b.lockouts.isEmpty());
        QVERIFY(b.lockoutOff.isEmpty());
    }

    void whoAndWhen()
    {
        // The person falls back from employeeName to windowsUser, a JSON null counting as absent,
        // and then to the fixed Unidentified user text.
        QCOMPARE(violationPerson(object(R"({"employeeName":"Ana","windowsUser":"KT\\ana"})")), QStringLiteral("Ana"));
        QCOMPARE(violationPerson(object(R"({"employeeName":null,"windowsUser":"KT\\ana"})")), QStringLiteral("KT\\ana"));
        QCOMPARE(violationPerson(object(R"({})")), QStringLiteral("Unidentified user"));
        // An unparsable detectedUtc is shown as its raw text. A present user is appended after a
        // middle dot, as is a no snapshot note when screenshotRef is missing; with a screenshot
        // and no user only the time remains.
        QCOMPARE(detectionLine(object(R"({"detectedUtc":"garbled","windowsUser":"KT\\ana"})"), Locale, Zone),
                 QStringLiteral("garbled · KT\\ana · no snapshot"));
        QCOMPARE(detectionLine(object(R"({"detectedUtc":"x","screenshotRef":"shot-1"})"), Locale, Zone),
                 QStringLiteral("x"));
    }

    // postureSentence counts every control whose state is not Enforced, unknown strings included,
    // with singular or plural wording; when all are Enforced it gives the verified sentence.
    // controlStateChip maps four known states to fixed text and tone and treats any other value,
    // such as Enforcing, as UNVERIFIED grey.
    void posture()
    {
        const auto controls = [](const char *json) { return QJsonDocument::fromJson(json).array(); };
        QCOMPARE(postureSentence(controls(R"([{"state":"Enforced"},{"state":"Enforced"}])")),
                 QStringLiteral("Every control below is implemented and verified."));
        QCOMPARE(postureSentence(controls(R"([{"state":"Enforced"},{"state":"Partial"}])")),
                 QStringLiteral("1 control is partial, absent or unverified. Each one is named below."));
        QCOMPARE(postureSentence(controls(R"([{"state":"Unknown"},{"state":"Weird"},{"state":"NotImplemented"}])")),
                 QStringLiteral("3 controls are partial, absent or unverified. Each one is named below."));
        QCOMPARE(controlStateChip("Enforced"), (Chip{"ENFORCED", "green", {}}));
        QCOMPARE(controlStateChip("Partial"), (Chip{"PARTIAL", "amber", {}}));
        QCOMPARE(controlStateChip("NotImplemented"), (Chip{"NOT IMPLEMENTED", "red", {}}));
        QCOMPARE(controlStateChip("Unknown"), (Chip{"UNVERIFIED", "grey", {}}));
        QCOMPARE(controlStateChip("Enforcing"), (Chip{"UNVERIFIED", "grey", {}}));
    }

    // Pins the catalogue at 68 event types in a fixed order. Building a QSet proves there are no
    // duplicates, and the first, tenth and last entries catch reordering, so adding or removing a
    // type means updating these expectations.
    void auditCatalogue()
    {
        const QStringList &types = auditEventTypes();
        QCOMPARE(types.size(), 68);
        QCOMPARE(QSet<QString>(types.begin(), types.end()).size(), 68);
        QCOMPARE(types.first(), QStringLiteral("AdminLoginSucceeded"));
        QCOMPARE(types.at(9), QStringLiteral("StreamRequested"));
        QCOMPARE(types.last(), QStringLiteral("TailscaleMismatchDismissed"));
    }

    // Catalogue types with no special label are split at capitals into words, while some have
    // fixed labels with a prefix, punctuation or different wording. A type outside the catalogue,
    // such as SomethingNew, is returned raw rather than split, and an empty type shows an em dash.
    void auditLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("rule") << "AdminLoginSucceeded" << "Admin Login Succeeded";
        QTest::newRow("rule, short") << "AgentUpdated" << "Agent Updated";
        QTest::newRow("capitals in a row stay together") << "KorvaneDnsPolicyCreated" << "KorvaneDNS: Policy Created";
        QTest::newRow("exception") << "SessionExpiredInactivity" << "Session Expired (Inactivity)";
        QTest::newRow("hyphen") << "FullScreenEntered" << "Full-Screen Entered";
        QTest::newRow("retention") << "RecordingRetentionSwept" << "Recordings Auto-Deleted (Retention)";
        QTest::newRow("renamed") << "StorageDeletionRetriesExhausted" << "Storage Deletion Retrying";
        QTest::newRow("permissions") << "AdministratorCapabilitiesChanged" << "Data Permissions Changed";
        QTest::newRow("dns slash") << "KorvaneDnsServiceRuleSet" << "KorvaneDNS: Service/Category Blocked or Allowed";
        QTest::newRow("incident") << "SecurityViolationCleared" << "Security Incident Cleared";
        QTest::newRow("vm ip") << "TailscaleAddressChanged" << "VM Tailscale IP Changed";
        QTest::newRow("rule, export") << "ExportAction" << "Export Action";
        QTest::newRow("rule, stream") << "StreamDenied" << "Stream Denied";
        QTest::newRow("unknown: raw") << "SomethingNew" << "SomethingNew";
        QTest::newRow("none") << "" << "—";
    }
    void auditLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(auditEventLabel(type), label);
    }

    // Matching ignores case: success is green, denied and failed are red, abandoned is amber, and
    // anything else, empty included, is grey.
    void resultTones_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("tone");
        QTest::newRow("success") << "Success" << "green";
        QTest::newRow("any case") << "SUCCESS" << "green";
        QTest::newRow("denied") << "denied" << "red";
        QTest::newRow("failed") << "Failed" << "red";
        QTest::newRow("abandoned") << "Abandoned" << "amber";
        QTest::newRow("other") << "Pending" << "grey";
        QTest::newRow("empty") << "" << "grey";
    }
    void resultTones()
    {
        QFETCH(QString, result);
        QFETCH(QString, tone);
        QCOMPARE(auditResultTone(result), tone);
    }

    // shortId keeps the first eight characters, leaves shorter ids whole and shows an em dash for
    // an empty one. utcTimestamp converts an offset time to UTC and drops the milliseconds, so
    // 14:05:09.123 at +02:00 becomes 12:05:09; text that does not parse passes through.
    void idsAndTimestamps()
    {
        QCOMPARE(shortId("adm-0123456789"), QStringLiteral("adm-0123"));
        QCOMPARE(shortId("short"), QStringLiteral("short"));
        QCOMPARE(shortId(""), QStringLiteral("—"));
        QCOMPARE(utcTimestamp("2026-03-10T14:05:09.123+02:00"), QStringLiteral("2026-03-10 12:05:09"));
        QCOMPARE(utcTimestamp("yesterday"), QStringLiteral("yesterday"));
    }

    // Until the account record has been read, the token role decides and only SuperAdministrator
    // may export. Once it has been read, the account alone decides: SuperAdministrator, or
    // Administrator with canExportLogs true. The last row shows that an account without permission
    // overrides a super token.
    void exportGate_data()
    {
        QTest::addColumn<QString>("tokenRole"); // "-" for none
        QTest::addColumn<QString>("account");   // "" for not read (or failed)
        QTest::addColumn<bool>("allowed");
        QTest::newRow("token super, not read yet") << "SuperAdministrator" << "" << true;
        QTest::newRow("token admin, not read yet") << "Administrator" << "" << false;
        QTest::newRow("no token") << "-" << "" << false;
        QTest::newRow("account says super") << "Administrator" << R"({"role":"SuperAdministrator"})" << true;
        QTest::newRow("admin with canExportLogs") << "Administrator"
                                                  << R"({"role":"Administrator","canExportLogs":true})" << true;
        QTest::newRow("admin without") << "Administrator" << R"({"role":"Administrator","canExportLogs":false})"
                                       << false;
        QTest::newRow("account outranks the token") << "SuperAdministrator"
                                                    << R"({"role":"Administrator","canExportLogs":false})" << false;
    }
    void exportGate()
    {
        QFETCH(QString, tokenRole);
        QFETCH(QString, account);
        QFETCH(bool, allowed);
        // The dash and empty-string sentinels become nullopt, so one table can express an absent
        // token and an unread account.
        const std::optional<QString> role = tokenRole == "-" ? std::nullopt : std::optional<QString>(tokenRole);
        const std::optional<QJsonObject> own =
            account.isEmpty() ? std::nullopt : std::optional<QJsonObject>(object(account.toUtf8().constData()));
        QCOMPARE(mayExportLogs(role, own), allowed);
    }

    // The file name carries the date as year-month-day. The path has no query when both filters
    // are empty. Otherwise the search text is trimmed, eventType comes before search, and &, = and
    // space in the search are percent-encoded.
    void exportRequest()
    {
        QCOMPARE(auditExportFileName(QDate(2026, 1, 5)), QStringLiteral("korvanepro-audit-logs-2026-01-05.csv"));
        QCOMPARE(auditExportPath("", ""), QStringLiteral("/api/audit-events/export"));
        QCOMPARE(auditExportPath(" denied ", "StreamDenied"),
                 QStringLiteral("/api/audit-events/export?eventType=StreamDenied&search=denied"));
        QCOMPARE(auditExportPath("a&b=c d", ""), QStringLiteral("/api/audit-events/export?search=a%26b%3Dc%20d"));
    }

    // Only http and https, in any case, with a non-empty host count as web links; file,
    // javascript, custom schemes, scheme-less text and a bare scheme are refused.
    void webLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http") << "HTTP://example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "example.com" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("custom scheme") << "korvaneteam://app/logs" << false;
    }
    void webLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, link);
        QCOMPARE(isWebLink(url), link);
    }

    // Unlike remainingTime, seconds are rounded to a whole second and then truncated to minutes:
    // 59 gives 0m, while 119.6 becomes 120 and gives 2m. Negatives clamp to 0m, and whole hours
    // drop the minutes, so 3600 gives 1h but 3660 gives 1h 1m.
    void reportTimes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("3600") << 3600.0 << "1h";
        QTest::newRow("3660") << 3660.0 << "1h 1m";
        QTest::newRow("59") << 59.0 << "0m";
        QTest::newRow("0") << 0.0 << "0m";
        QTest::newRow("negative") << -20.0 << "0m";
        QTest::newRow("rounded up to a minute") << 119.6 << "2m";
        QTest::newRow("long") << 27000.0 << "7h 30m";
    }
    void reportTimes()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(media::report::compactDuration(seconds), text);
    }

    // sharePercent rounds to the nearest whole percent, so 1 of 3 gives 33 and 2 of 3 gives 67.
    // shareFraction is clamped to 0..1, and a zero total gives 0 from both instead of a division
    // by zero.
    void reportShares()
    {
        using namespace media::report;
        QCOMPARE(sharePercent(10, 0), 0);
        QCOMPARE(shareFraction(10, 0), 0.0);
        QCOMPARE(sharePercent(1, 3), 33);
        QCOMPARE(sharePercent(2, 3), 67);
        QCOMPARE(shareFraction(-5, 10), 0.0);
        QCOMPARE(shareFraction(50, 10), 1.0);

        // A total of 0 gives 0% everywhere; parts above the total still fit the bar.
        QVariantMap shown = displayed(object(R"({"model":"template","totalSeconds":0,"productiveSeconds":0,
            "neutralSeconds":0,"unproductiveSeconds":0,"breakCount":0})"));
        QCOMPARE(shown.value("legend").toStringList(),
                 (QStringList{"0% productive", "0% neutral", "0% unproductive"}));
        QCOMPARE(shown.value("badge").toString(), QStringLiteral("Template"));
        QCOMPARE(shown.value("badgeHint").toString(), QStringLiteral("Deterministic summary (no Claude key configured)"));
        QCOMPARE(shown.value("breaksText").toString(), QString());
        // The parts add up to 200 seconds against a total of 100, yet the three bar widths still
        // sum to 1, so they are scaled together rather than each clamped. Any other model name
        // becomes the badge with a Written by hint. One break of 900 seconds reads 1 break · 15m,
        // top apps stop at five of the six given, a missing topSites gives an empty list, and the
        // 100-second total shows as 1m.
        shown = displayed(object(R"({"model":"writer-7","totalSeconds":100,"productiveSeconds":90,
            "neutralSeconds":60,"unproductiveSeconds":50,"breakCount":1,"breakSeconds":900,
            "topApps":[{"name":"a","seconds":60},{"name":"b","seconds":1},{"name":"c","seconds":1},
                       {"name":"d","seconds":1},{"name":"e","seconds":1},{"name":"f","seconds":1}]})"));
        const double sum = shown.value("productiveWidth").toDouble() + shown.value("neutralWidth").toDouble() +
                           shown.value("unproductiveWidth").toDouble();
        QVERIFY(qFuzzyCompare(sum, 1.0));
        QCOMPARE(shown.value("badge").toString(), QStringLiteral("writer-7"));
        QCOMPARE(shown.value("badgeHint").toString(), QStringLiteral("Written by writer-7"));
        QCOMPARE(shown.value("breaksText").toString(), QStringLiteral("1 break · 15m"));
        QCOMPARE(shown.value("topApps").toList().size(), 5);
        QCOMPARE(shown.value("topSites").toList().size(), 0);
        QCOMPARE(shown.value("productivityTitle").toString(), QStringLiteral("PRODUCTIVITY · 1m tracked"));
    }

    void latestDayIsTheUtcDate()
    {
        // 23:30 UTC on the 9th is already the 10th in Auckland; the chooser still stops at the 9th.
        const QDateTime lateUtc(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC);
        // This checks the premise: the instant already falls on the next calendar day in that
        // zone.
        QCOMPARE(lateUtc.toTimeZone(QTimeZone("Pacific/Auckland")).date(), QDate(2026, 3, 10));
        // latestDay uses the UTC date of the instant whichever zone the QDateTime carries, so both
        // calls give the same day.
        QCOMPARE(media::report::latestDay(lateUtc), QDate(2026, 3, 9));
        QCOMPARE(media::report::latestDay(lateUtc.toTimeZone(QTimeZone("Pacific/Auckland"))), QDate(2026, 3, 9));
    }
};

// No GUI application is needed because none of these rules create windows or items.
QTEST_GUILESS_MAIN(TestSecurityRules)
#include "tst_security_rules.moc"
