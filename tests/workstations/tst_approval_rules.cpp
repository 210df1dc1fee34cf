// The software, held-file and time-limit rules as tables.

#include "console/workstations/approvalrules.h"
#include "console/workstations/timelimitrules.h"

#include <QTest>

using namespace korvane::workstations;

// Table-driven checks of the pure formatting and validation helpers. Each *_data slot fills rows
// that QTest feeds, one row at a time, to the slot with the same name minus the suffix.
class ApprovalRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The unit is chosen from the raw byte count, and values under 1024 stay whole bytes. So
    // 1048575 bytes is 1023.999 KB, printed rounded as "1024.0 KB" rather than moving up to MB.
    // 734003200 is 700 × 1048576, giving "700.0 MB". Gigabytes carry two decimals: 5368709120 /
    // 1073741824 gives "5.00 GB". A negative count prints as zero bytes.
    void heldFileSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        QTest::newRow("just under a MB") << qint64(1024 * 1024 - 1) << "1024.0 KB";
        QTest::newRow("700 MB") << qint64(734003200) << "700.0 MB";
        QTest::newRow("5 GB") << qint64(5368709120) << "5.00 GB";
        QTest::newRow("negative") << qint64(-5) << "0 B";
    }
    void heldFileSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(heldFileSize(bytes), text);
    }

    // The badge holds while the install is younger than 36 hours, so 129599 seconds is new and
    // 129600 is not. An app from the baseline inventory is not new even an hour after appearing.
    void newBadgeLastsThirtySixHours_data()
    {
        QTest::addColumn<bool>("fromBaseline");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("35 h") << false << qint64(35 * 3600) << true;
        QTest::newRow("36 h less a second") << false << qint64(36 * 3600 - 1) << true;
        QTest::newRow("36 h") << false << qint64(36 * 3600) << false;
        QTest::newRow("baseline, an hour") << true << qint64(3600) << false;
    }
    void newBadgeLastsThirtySixHours()
    {
        QFETCH(bool, fromBaseline);
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, isNew);
        // A fixed UTC instant keeps the age arithmetic independent of the test machine's clock and
        // time zone.
        const QDateTime now(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
        QCOMPARE(isNewApp(fromBaseline, now.addSecs(-secondsAgo), now), isNew);
        // An install time that is a null QDateTime does not count as new.
        QVERIFY(!isNewApp(false, QDateTime(), now));
    }

    void requesterAndBadges()
    {
        // The requester is the employee name when present. A null name falls back to the Windows
        // user, and an empty name with no user gives "Someone".
        QCOMPARE(requesterOf({{"employeeName", "Aisha"}, {"windowsUser", "arahman"}}), QStringLiteral("Aisha"));
        QCOMPARE(requesterOf({{"employeeName", QJsonValue()}, {"windowsUser", "arahman"}}), QStringLiteral("arahman"));
        QCOMPARE(requesterOf({{"employeeName", ""}}), QStringLiteral("Someone"));
        // The digest badge is "SHA-256 " followed by the first 16 characters and an ellipsis. Here
        // 20 characters are cut to 16, giving 25 characters in all.
        QCOMPARE(shortDigest(QStringLiteral("0123456789abcdef0123")), QStringLiteral("SHA-256 0123456789abcdef…"));
        // Each tuple is a server status, the badge text and the tone. A status outside the table
        // keeps its own text with the neutral tone, and "Used" reads as "sent".
        const QList<std::tuple<QString, QString, QString>> badges = {
            {"Pending", "waiting", "warning"}, {"Approved", "approved", "success"}, {"Denied", "denied", "danger"},
            {"Expired", "expired", "neutral"}, {"Used", "sent", "info"},         {"Odd", "Odd", "neutral"}};
        for (const auto &[status, text, tone] : badges) {
            QCOMPARE(transferBadge(status).text, text);
            QCOMPARE(transferBadge(status).tone, tone);
        }
        // Matching ignores case and looks at both name and publisher: one lower-case term is found
        // in the name, another in the publisher, and a third in neither.
        const QJsonObject app{{"name", "Contoso Mail"}, {"publisher", "Northwind Ltd."}};
        QVERIFY(appMatches(app, "mail"));
        QVERIFY(appMatches(app, "northwind"));
        QVERIFY(!appMatches(app, "fabrikam"));
    }

    // Minutes arrive as typed text, and blanks around the number are trimmed. A daily limit tops
    // out at 1440 minutes (24 × 60), a one-time limit at 43200 (30 × 1440), and a target of only
    // blanks is refused.
    void limitValidation_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sent");
        const QString whole = QStringLiteral("The time must be a whole number of minutes, at least 1.");
        QTest::newRow("no target") << "   " << "10" << "Daily" << "Enter a website or an app." << 0;
        QTest::newRow("zero") << "x.com" << "0" << "Daily" << whole << 0;
        QTest::newRow("fraction") << "x.com" << "1.5" << "Daily" << whole << 0;
        QTest::newRow("empty") << "x.com" << "" << "Daily" << whole << 0;
        QTest::newRow("text") << "x.com" << "ten" << "Daily" << whole << 0;
        QTest::newRow("blanks around") << "x.com" << " 15 " << "Daily" << "" << 15;
        QTest::newRow("a whole day") << "x.com" << "1440" << "Daily" << "" << 1440;
        QTest::newRow("over a day")
            << "x.com" << "1441" << "Daily" << "A daily limit can be at most 1440 minutes (a whole day)." << 0;
        QTest::newRow("1441 once") << "x.com" << "1441" << "Once" << "" << 1441;
        QTest::newRow("30 days") << "x.com" << "43200" << "Once" << "" << 43200;
        QTest::newRow("over 30 days")
            << "x.com" << "43201" << "Once" << "A one-time limit can be at most 43200 minutes (30 days)." << 0;
    }
    void limitValidation()
    {
        QFETCH(QString, target);
        QFETCH(QString, minutes);
        QFETCH(QString, repeat);
        QFETCH(QString, error);
        QFETCH(int, sent);
        LimitForm form;
        form.target = target;
        form.minutes = minutes;
        form.repeat = repeat;
        const LimitRequest request = limitRequestOf(form, QStringLiteral("vm-1"));
        QCOMPARE(request.error, error);
        // Only a request without an error carries a body. That body turns the limit on and echoes
        // the chosen repeat. An error leaves the body empty.
        if (error.isEmpty()) {
            QCOMPARE(request.body.value("allowanceMinutes").toInt(), sent);
            QCOMPARE(request.body.value("enabled").toBool(), true);
            QCOMPARE(request.body.value("repeat").toString(), repeat);
        } else {
            QVERIFY(request.body.isEmpty());
        }
    }

    // An empty vm id builds a rule for every computer, sent with a null virtualMachineId. Target
    // and label are trimmed, and a label of only blanks is sent as null rather than as an empty
    // string.
    void limitRequestFields()
    {
        LimitForm form;
        form.kind = QStringLiteral("App");
        form.target = QStringLiteral("  steam ");
        form.label = QStringLiteral("   ");
        const LimitRequest everyComputer = limitRequestOf(form, {});
        QVERIFY(everyComputer.ok());
        QVERIFY(everyComputer.body.value("virtualMachineId").isNull());
        QVERIFY(everyComputer.body.value("label").isNull());
        QCOMPARE(everyComputer.body.value("target").toString(), QStringLiteral("steam"));
        QCOMPARE(everyComputer.body.value("kind").toString(), QStringLiteral("App"));
        form.label = QStringLiteral(" Steam ");
        QCOMPARE(limitRequestOf(form, "vm-1").body.value("label").toString(), QStringLiteral("Steam"));
        QCOMPARE(limitRequestOf(form, "vm-1").body.value("virtualMachineId").toString(), QStringLiteral("vm-1"));

        // limitFormOf goes the other way, from a server rule to the editable form. The minute
        // count becomes text and a null label becomes an empty QString.
        const LimitForm back = limitFormOf({{"kind", "Website"}, {"target", "x.com"}, {"label", QJsonValue()},
                                            {"allowanceMinutes", 30}, {"repeat", "Once"}});
        QCOMPARE(back.minutes, QStringLiteral("30"));
        QCOMPARE(back.label, QString());
        QCOMPARE(back.repeat, QStringLiteral("Once"));
    }

    // Seconds are rounded first, so 59.4 shows "59 s" while 59.6 becomes 60 and shows "1 min".
    // Minutes are then whole: 3599 s is 59.98 min, shown as "59 min". From 3600 the hours lead and
    // a zero minute part is dropped. Hours do not roll into days, so 86400 reads "24 h".
    void durations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -4.0 << "0 s";
        QTest::newRow("59.4") << 59.4 << "59 s";
        QTest::newRow("59.6") << 59.6 << "1 min";
        QTest::newRow("3599") << 3599.0 << "59 min";
        QTest::newRow("3600") << 3600.0 << "1 h";
        QTest::newRow("3660") << 3660.0 << "1 h 1 min";
        QTest::newRow("a day") << 86400.0 << "24 h";
    }
    void durations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(limitDuration(seconds), text);
    }

    // usedPercent counts a zero allowance as fully used and caps at 100, so 120 of 100 shows 100.
    // The zero-allowance row reaches 100 % yet is warning, not danger, because danger follows the
    // exhausted flag. The switched-off row stays neutral despite 95 % and the flag.
    void cardColourAndPercent_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("allowance");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("exhausted");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("tone");
        QTest::newRow("allowance 0") << 0.0 << 0.0 << true << false << 100.0 << "warning";
        QTest::newRow("79 %") << 79.0 << 100.0 << true << false << 79.0 << "info";
        QTest::newRow("80 %") << 80.0 << 100.0 << true << false << 80.0 << "warning";
        QTest::newRow("exhausted") << 120.0 << 100.0 << true << true << 100.0 << "danger";
        QTest::newRow("off") << 95.0 << 100.0 << false << true << 95.0 << "neutral";
    }
    void cardColourAndPercent()
    {
        QFETCH(double, used);
        QFETCH(double, allowance);
        QFETCH(bool, enabled);
        QFETCH(bool, exhausted);
        QFETCH(double, percent);
        QFETCH(QString, tone);
        const double shown = usedPercent(used, allowance);
        QCOMPARE(shown, percent);
        QCOMPARE(limitTone(enabled, exhausted, shown), tone);
    }

    void namesPresetsAndResets()
    {
        // A card name is "label (target)", or the target alone when the label is null.
        QCOMPARE(limitName({{"target", "x.com"}, {"label", "X / Twitter"}}), QStringLiteral("X / Twitter (x.com)"));
        QCOMPARE(limitName({{"target", "x.com"}, {"label", QJsonValue()}}), QStringLiteral("x.com"));
        // The preset tables are pinned by size and by the target at fixed positions, so reordering
        // them changes these results.
        QCOMPARE(limitPresets("Website").size(), 8);
        QCOMPARE(limitPresets("Website").first().target, QStringLiteral("mail.google.com"));
        QCOMPARE(limitPresets("App").size(), 6);
        QCOMPARE(limitPresets("App").at(1).target, QStringLiteral("ms-teams"));
        // Midnight in New York, shown in New York: a short weekday, the hour and two-digit minutes.
        QLocale::setDefault(QLocale::c());
        // The ISO UTC instant is converted to the given zone: 05:00 UTC reads 0:00 where the clock
        // is then five hours behind UTC. The hour has no leading zero. The C default locale keeps
        // the weekday name the same on any machine, and text that does not parse yields an empty
        // string.
        const QTimeZone eastern("America/New_York");
        QCOMPARE(resetsText("2026-03-03T05:00:00Z", eastern), QStringLiteral("resets Tue 0:00"));
        QCOMPARE(resetsText("2026-03-03T05:07:00Z", QTimeZone::utc()), QStringLiteral("resets Tue 5:07"));
        QCOMPARE(resetsText("not a time", eastern), QString());
    }
};

// QTEST_MAIN supplies main() and runs the private slots in order, each *_data slot feeding its
// test.
QTEST_MAIN(ApprovalRulesTest)
#include "tst_approval_rules.moc"
