// The KorvaneDNS section's pure rules: navigation, texts and form parsing, as tables.

#include "console/dnsfilter/dnsrules.h"

#include <QTest>

using namespace korvane::dnsfilter;

// Registered with the metatype system so a DnsNavState can be carried in a QVariant.
Q_DECLARE_METATYPE(DnsNavState)

class TstDnsRules : public QObject {
    Q_OBJECT

private slots:
    // Stored values have the form "tab|section", and a section is kept only if it belongs to the
    // stored tab. An unknown stored tab falls back to the older key, which names only a section
    // and so picks its tab. When neither is usable the result is overview with no section.
    void restoreNavigation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("section");
        QTest::newRow("nothing stored") << "" << "" << "overview" << "";
        QTest::newRow("tab and section") << "access|denylist" << "" << "access" << "denylist";
        // The older key is ignored when the stored tab is valid, even though the stored section is
        // empty.
        QTest::newRow("tab without section") << "data|" << "github" << "data" << "";
        QTest::newRow("unknown section dropped") << "access|bogus" << "" << "access" << "";
        QTest::newRow("section of another tab dropped") << "access|github" << "" << "access" << "";
        QTest::newRow("unknown tab falls to the older key") << "nope|x" << "settings" << "governance" << "settings";
        QTest::newRow("older key alone opens its tab") << "" << "file-transfer" << "data" << "file-transfer";
        QTest::newRow("unknown older key") << "" << "bogus" << "overview" << "";
    }
    void restoreNavigation()
    {
        QFETCH(QString, stored);
        QFETCH(QString, older);
        const DnsNavState state = korvane::dnsfilter::restoreNavigation(stored, older);
        QTEST(state.tab, "tab");
        QTEST(state.section, "section");
    }

    void correctNavigation_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // "denied" when nothing is permitted
        const QStringList view = {QStringLiteral("KorvaneDnsView")};
        const QStringList logs = {QStringLiteral("KorvaneDnsViewLogs")};
        // Until capabilities load, every place is allowed, so a stored section is not thrown away
        // early.
        QTest::newRow("not loaded: everything permitted") << false << QStringList() << "governance|settings" << "governance|settings";
        QTest::newRow("loaded without either: denied") << true << QStringList() << "access|denylist" << "denied";
        // With logs only, the overview tab is not allowed and the state moves to governance with
        // no section. A governance section that needs the view capability is dropped, while
        // activity stays.
        QTest::newRow("logs only: overview not permitted") << true << logs << "overview|" << "governance|";
        QTest::newRow("logs only: section without its need dropped") << true << logs << "governance|policies" << "governance|";
        QTest::newRow("logs only: activity kept") << true << logs << "governance|activity" << "governance|activity";
        QTest::newRow("view only: settings dropped") << true << view << "governance|settings" << "governance|";
        QTest::newRow("view only: access kept") << true << view << "access|allowlist" << "access|allowlist";
    }
    void correctNavigation()
    {
        QFETCH(bool, loaded);
        QFETCH(QStringList, held);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        DnsPermissions permissions{loaded, QSet<QString>(held.cbegin(), held.cend())};
        // The stored value first goes through restoreNavigation and then through correction. An
        // empty optional means nothing is permitted and is written as "denied".
        const auto corrected = korvane::dnsfilter::correctNavigation(korvane::dnsfilter::restoreNavigation(stored, {}), permissions);
        QCOMPARE(corrected ? navigationValue(*corrected) : QStringLiteral("denied"), expected);
    }

    void texts()
    {
        // At most three domains are shown, joined by " · ", with "+N" for the rest: four names
        // give "+1". An empty list gives an empty string.
        QCOMPARE(domainPreview({"a.com", "b.com", "c.com"}), QStringLiteral("a.com · b.com · c.com"));
        QCOMPARE(domainPreview({"a.com", "b.com", "c.com", "d.com"}), QStringLiteral("a.com · b.com · c.com +1"));
        QCOMPARE(domainPreview({}), QString());

        // Scope 0 gives "Everyone" whatever label is passed. The other scopes show the label, or a
        // generic text when the label is empty.
        QCOMPARE(entryScopeText(0, "Ana · WS-1"), QStringLiteral("Everyone"));
        QCOMPARE(entryScopeText(6, "Ana · WS-1"), QStringLiteral("Ana · WS-1"));
        QCOMPARE(entryScopeText(6, {}), QStringLiteral("One machine"));
        QCOMPARE(entryScopeText(4, {}), QStringLiteral("One employee"));

        // A leading "Dns" is removed and the rest is split at case changes, keeping an upper-case
        // run such as "DLP" whole. So "GitHub" reads "Git Hub".
        QCOMPARE(incidentLabel("DnsBypassAttempt"), QStringLiteral("Bypass Attempt"));
        QCOMPARE(incidentLabel("DnsDLPViolation"), QStringLiteral("DLP Violation"));
        QCOMPARE(incidentLabel("DnsUnapprovedGitHub"), QStringLiteral("Unapproved Git Hub"));
        QCOMPARE(incidentLabel("TamperAttempt"), QStringLiteral("Tamper Attempt"));

        // "machine" is singular only for 1, so 0 is plural. An unknown state prints an ellipsis.
        QCOMPARE(moduleStatusLine(true, 1), QStringLiteral("KorvaneDNS is enabled for 1 monitored machine."));
        QCOMPARE(moduleStatusLine(false, 3), QStringLiteral("KorvaneDNS is disabled for 3 monitored machines."));
        QCOMPARE(moduleStatusLine(std::nullopt, 0), QStringLiteral("KorvaneDNS is … for 0 monitored machines."));

        // The failure part appears only when the failure count is non-zero.
        QCOMPARE(bulkNotice(1, 0, true), QStringLiteral("1 service blocked."));
        QCOMPARE(bulkNotice(3, 1, false), QStringLiteral("3 services allowed; 1 failed."));
    }

    void expiry()
    {
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        bool expired = true;
        // A null expiry gives no text and resets expired to false, so the true set before the call
        // does not survive.
        QCOMPARE(expiryText({}, now, &expired), QString());
        QVERIFY(!expired);
        QVERIFY(expiryText(now.addDays(1), now, &expired).startsWith(QStringLiteral("Until ")));
        QVERIFY(!expired);
        // A time one second in the past already counts as expired.
        QVERIFY(expiryText(now.addSecs(-1), now, &expired).startsWith(QStringLiteral("Expired ")));
        QVERIFY(expired);
    }

    void importNotice_data()
    {
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<QString>("expected");
        // With more than three invalid lines, only the first three are listed, followed by an
        // ellipsis; the count still shows all five.
        QTest::newRow("none") << QStringList() << "Import: 4 added, 2 already present.";
        QTest::newRow("three") << QStringList{"line 1: a", "line 2: b", "line 3: c"}
                               << "Import: 4 added, 2 already present, 3 invalid — line 1: a; line 2: b; line 3: c.";
        QTest::newRow("five") << QStringList{"line 1: a", "line 2: b", "line 3: c", "line 4: d", "line 5: e"}
                              << "Import: 4 added, 2 already present, 5 invalid — line 1: a; line 2: b; line 3: c ….";
    }
    void importNotice()
    {
        QFETCH(QStringList, invalid);
        QTEST(korvane::dnsfilter::importNotice(4, 2, invalid), "expected");
    }

    // Input is trimmed and read as megabytes of 1048576 bytes: 0.5 gives 524288 and 1024 gives
    // 1073741824. Zero, negatives, text, empty input and infinity all get the same message.
    void sizeCap_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("error");
        const QString positive = QStringLiteral("The size cap must be a number greater than zero.");
        QTest::newRow("0") << "0" << qint64(0) << positive;
        QTest::newRow("-5") << "-5" << qint64(0) << positive;
        QTest::newRow("abc") << "abc" << qint64(0) << positive;
        QTest::newRow("empty") << "" << qint64(0) << positive;
        QTest::newRow("inf") << "inf" << qint64(0) << positive;
        QTest::newRow("0.5") << "0.5" << qint64(524288) << "";
        QTest::newRow("1024") << " 1024 " << qint64(1073741824) << "";
        QTest::newRow("1e300") << "1e300" << qint64(0) << "The size cap is too large.";
        // 8589934592 is 2^33; times 2^20 bytes that makes 2^53, one above 2^53-1, so it is refused
        // as too large, like 1e300.
        QTest::newRow("just over 2^53-1") << "8589934592" << qint64(0) << "The size cap is too large.";
    }
    void sizeCap()
    {
        QFETCH(QString, typed);
        const SizeCap cap = bytesFromMegabytes(typed);
        QTEST(cap.bytes, "bytes");
        QTEST(cap.error, "error");
    }

    // Bytes are shown as megabytes without trailing zeros: 1572864 / 1048576 = 1.5, 262144 gives
    // 0.25, and a single byte shows as 0.
    void megabytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1.5") << qint64(1572864) << "1.5";
        QTest::newRow("1024") << qint64(1073741824) << "1024";
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("tiny") << qint64(1) << "0";
        QTest::newRow("0.25") << qint64(262144) << "0.25";
    }
    void megabytes()
    {
        QFETCH(qint64, bytes);
        QTEST(megabytesFromBytes(bytes), "shown");
    }

    void lists()
    {
        // Types are split on commas and newlines, trimmed, lowercased and stripped of any number
        // of leading dots ("..Ps1" gives "ps1"); empty parts are dropped. Domains are trimmed and
        // their empty parts dropped too.
        QCOMPARE(parseTypeList(".EXE, pdf\n\n ..Ps1 ,"), (QStringList{"exe", "pdf", "ps1"}));
        QCOMPARE(parseDomainList(" a.com,\nb.com\r\n ,c.com "), (QStringList{"a.com", "b.com", "c.com"}));
        // The current retention is merged into the offered list in sorted position (45 goes
        // between 30 and 90). It is not added again when it is already offered.
        QCOMPARE(retentionChoices(45, {30, 90, 365}), (QList<int>{30, 45, 90, 365}));
        QCOMPARE(retentionChoices(90, {30, 90, 180, 365}), (QList<int>{30, 90, 180, 365}));
    }

    void gitHubUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("starts"); // "" when accepted
        // Whitespace alone counts as empty. A GitHub host without an organization path is refused
        // whether or not it has a scheme, www or a trailing slash. An organization or repository
        // path is accepted, with or without https.
        QTest::newRow("empty") << "  " << "Paste a GitHub";
        QTest::newRow("host only") << "github.com" << "Add the organization";
        QTest::newRow("host with slash") << "https://www.github.com/" << "Add the organization";
        QTest::newRow("http host") << "http://github.com" << "Add the organization";
        QTest::newRow("organization") << "https://github.com/korvane-labs" << "";
        QTest::newRow("repository") << "github.com/korvane-labs/console" << "";
    }
    void gitHubUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, starts);
        const QString error = gitHubUrlError(url);
        // Only the start of each error message is compared.
        if (starts.isEmpty())
            QCOMPARE(error, QString());
        else
            QVERIFY2(error.startsWith(starts), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstDnsRules)
#include "tst_dnsrules.moc"
