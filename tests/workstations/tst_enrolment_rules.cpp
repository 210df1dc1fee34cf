// The pure rules of adding a workstation and enrolling its agent, as tables: the dialog's steps and
// field errors, the address rule, the certificate badges, and the uninstall password's mask and save rule.

#include "console/workstations/addworkstationform.h"
#include "console/workstations/enrolmentrules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::workstations;

// Table-driven tests: each *_data slot adds rows that QtTest feeds one at a time to the slot of
// the same name, which reads the columns by name and type with QFETCH.
class EnrolmentRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lowest") << "100.64.0.0" << true;
        QTest::newRow("highest") << "100.127.255.255" << true;
        QTest::newRow("blanks around") << "  100.101.2.3 " << true;
        QTest::newRow("below the range") << "100.63.255.255" << false;
        QTest::newRow("above the range") << "100.128.0.1" << false;
        // The value is inside the range, but the row is rejected for the leading zero, so the rule
        // judges the text as written and not only the number.
        QTest::newRow("leading zero") << "100.064.1.1" << false;
        QTest::newRow("zero written twice") << "100.64.0.00" << false;
        QTest::newRow("group over 255") << "100.64.0.256" << false;
        QTest::newRow("three groups") << "100.64.1" << false;
        QTest::newRow("five groups") << "100.64.1.1.1" << false;
        QTest::newRow("empty group") << "100.64..1" << false;
        QTest::newRow("sign") << "100.64.+1.1" << false;
        QTest::newRow("other network") << "192.0.2.10" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("IPv6") << "2001:db8::1" << false;
    }
    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // The raw text goes in untrimmed, so the trimming is part of the rule under test.
        QCOMPARE(isTailscaleAddress(address), accepted);
    }

    // What "Continue →" says on each step, for the fields as typed.
    void dialogValidation_data()
    {
        // The two text columns serve both steps; which form fields they are typed into, and which
        // error keys are read, depends on the step (see firstField and secondField).
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("first");  // name, or VM name on step 2
        QTest::addColumn<QString>("second"); // e-mail, or address on step 2
        QTest::addColumn<QString>("firstError");
        QTest::addColumn<QString>("secondError");
        // The messages are compared as exact strings, so any change of wording in the form must be
        // made here too.
        const QString nameRequired = QStringLiteral("Employee name is required");
        const QString emailRequired = QStringLiteral("Valid email is required");
        const QString vmRequired = QStringLiteral("VM name is required");
        const QString addressRequired = QStringLiteral("Tailscale IP is required");
        const QString addressInvalid = QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)");
        QTest::newRow("1: both empty") << 1 << "" << "" << nameRequired << emailRequired;
        QTest::newRow("1: blanks only") << 1 << "   " << "  " << nameRequired << emailRequired;
        QTest::newRow("1: no @") << 1 << "Ada Byron" << "ada.example.org" << "" << emailRequired;
        // The e-mail check accepts any text that contains "@", so a lone "@" passes; this row pins
        // that behaviour.
        QTest::newRow("1: only @ passes") << 1 << "Ada Byron" << "@" << "" << "";
        QTest::newRow("1: valid") << 1 << "Ada Byron" << "ada@example.org" << "" << "";
        QTest::newRow("2: both empty") << 2 << "" << "" << vmRequired << addressRequired;
        QTest::newRow("2: outside the range") << 2 << "ENG-WorkStation-07" << "100.128.0.1" << "" << addressInvalid;
        QTest::newRow("2: leading zero") << 2 << "ENG-WorkStation-07" << "100.064.1.1" << "" << addressInvalid;
        QTest::newRow("2: valid") << 2 << "ENG-WorkStation-07" << "100.64.7.9" << "" << "";
    }
    void dialogValidation()
    {
        QFETCH(int, step);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, firstError);
        QFETCH(QString, secondError);

        // A new form starts on step 1.
        AddWorkstationForm form;
        // Step 2 is reached only by passing step 1, so valid step-1 fields are typed and advance()
        // must succeed before the row's own fields go in.
        if (step == 2) {
            form.setEmployeeName(QStringLiteral("Ada Byron"));
            form.setEmail(QStringLiteral("ada@example.org"));
            QVERIFY(form.advance());
            form.setVmName(first);
            form.setTailscaleAddress(second);
        } else {
            form.setEmployeeName(first);
            form.setEmail(second);
        }
        // The errors map is keyed by field name; these pick the two keys that belong to the row's
        // step.
        const QString firstField = step == 1 ? QStringLiteral("employeeName") : QStringLiteral("vmName");
        const QString secondField = step == 1 ? QStringLiteral("email") : QStringLiteral("tailscaleAddress");
        // A row passes only when both expected errors are empty. Then advance() returns true and
        // the step becomes step+1; otherwise it returns false and the step stays where it was.
        const bool passes = firstError.isEmpty() && secondError.isEmpty();
        QCOMPARE(form.advance(), passes);
        QCOMPARE(form.step(), passes ? step + 1 : step);
        // value() on an absent key gives an invalid QVariant whose toString() is empty, so "no
        // error" and an empty expected string compare equal.
        QCOMPARE(form.errors().value(firstField).toString(), firstError);
        QCOMPARE(form.errors().value(secondField).toString(), secondError);

        // Typing in a field clears that field's error only.
        if (!firstError.isEmpty() && !secondError.isEmpty()) {
            // Only rows where both fields fail are used here, so one error can be seen to clear
            // while the other remains. Appending 'x' makes the set a real edit of the first field.
            step == 1 ? form.setEmployeeName(first + QLatin1Char('x')) : form.setVmName(first + QLatin1Char('x'));
            QVERIFY(!form.errors().contains(firstField));
            QCOMPARE(form.errors().value(secondField).toString(), secondError);
        }
    }

    // Checks the form's defaults, the note shown for a preset address, the initials, moving
    // through the steps up to the review, and the JSON body that registers the workstation.
    void dialogDefaultsPresetAndRequest()
    {
        AddWorkstationForm form;
        QCOMPARE(form.department(), QStringLiteral("Engineering"));
        QCOMPARE(form.operatingSystem(), QStringLiteral("Windows 11 Pro"));
        QCOMPARE(form.agentVersion(), QStringLiteral("2.4.1"));
        // The placeholder is built from the default department, Engineering.
        QCOMPARE(form.vmNamePlaceholder(), QStringLiteral("Engineering-WorkStation-XX"));
        QVERIFY(form.presetNote().isEmpty());

        // The preset fills tailscaleAddress and turns on the note that quotes it. That is why step
        // 2 below advances without the address being typed.
        form.setPresetAddress(QStringLiteral("100.101.2.3"));
        QCOMPARE(form.tailscaleAddress(), QStringLiteral("100.101.2.3"));
        QCOMPARE(form.presetNote(),
                 QStringLiteral("Registering the computer at 100.101.2.3 as a new VM. After it is added, generate "
                                "an enrollment token for it and re-run the installer on that computer."));

        // The initials take the first letters of the first two words, upper-cased, with blanks
        // trimmed and runs of blanks skipped: "  grace  brewster hopper " gives "GB", and the
        // third word is not used.
        form.setEmployeeName(QStringLiteral("  grace  brewster hopper "));
        form.setEmail(QStringLiteral("grace@example.org"));
        form.setDepartment(QStringLiteral("QA"));
        QCOMPARE(form.initials(), QStringLiteral("GB"));
        QVERIFY(form.advance());
        // The blanks around the VM name are trimmed in the body's "name" field.
        form.setVmName(QStringLiteral(" QA-WorkStation-03 "));
        QVERIFY(form.advance());
        QCOMPARE(form.step(), 3);
        // Step 3 is the review, and advance() is false there; back() from it lands on step 2, and
        // advancing again returns to step 3 before registration() is read.
        QVERIFY(!form.advance()); // the review has no "Continue"
        form.back();
        QCOMPARE(form.step(), 2);
        QVERIFY(form.advance());

        // The e-mail is never sent; the displays are always an empty list.
        const QJsonObject body = form.registration();
        // QJsonObject::keys() is sorted, so this is the exact alphabetical set of fields sent, and
        // it contains no e-mail key.
        QCOMPARE(body.keys(), (QStringList{"agentVersion", "department", "displays", "employeeName", "name",
                                            "operatingSystem", "tailscaleAddress"}));
        QCOMPARE(body.value("name").toString(), QStringLiteral("QA-WorkStation-03"));
        // Only the outer blanks are trimmed; the double blank inside the name is kept.
        QCOMPARE(body.value("employeeName").toString(), QStringLiteral("grace  brewster hopper"));
        QCOMPARE(body.value("department").toString(), QStringLiteral("QA"));
        QCOMPARE(body.value("tailscaleAddress").toString(), QStringLiteral("100.101.2.3"));
        QCOMPARE(body.value("displays").toArray(), QJsonArray());
    }

    // With now fixed at 2026-06-01 12:00 UTC, an expiry at or before now reads "Expired" whatever
    // the status. Otherwise the exact status "Active" reads "Active", and any other status reads
    // "Revoked". Only an "Active" badge may be revoked.
    void certificateBadges_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expiresUtc");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("canRevoke");
        QTest::newRow("active, future") << "Active" << "2027-01-01T00:00:00Z" << "Active" << true;
        QTest::newRow("active, passed") << "Active" << "2026-01-01T00:00:00Z" << "Expired" << false;
        // An expiry equal to now already counts as passed.
        QTest::newRow("active, this very moment") << "Active" << "2026-06-01T12:00:00Z" << "Expired" << false;
        QTest::newRow("revoked, future") << "Revoked" << "2027-01-01T00:00:00Z" << "Revoked" << false;
        QTest::newRow("revoked, passed") << "Revoked" << "2026-01-01T00:00:00Z" << "Expired" << false;
        QTest::newRow("other status") << "Suspended" << "2027-01-01T00:00:00Z" << "Revoked" << false;
        // An unreadable expiry never counts as passed.
        QTest::newRow("active, no expiry") << "Active" << "" << "Active" << true;
        QTest::newRow("active, unreadable expiry") << "Active" << "next year" << "Active" << true;
        QTest::newRow("revoked, no expiry") << "Revoked" << "" << "Revoked" << false;
        // The status is compared case-sensitively: "active" is not "Active".
        QTest::newRow("status in other case") << "active" << "2027-01-01T00:00:00Z" << "Revoked" << false;
    }
    void certificateBadges()
    {
        QFETCH(QString, status);
        QFETCH(QString, expiresUtc);
        QFETCH(QString, badge);
        QFETCH(bool, canRevoke);
        // Passing a fixed now keeps the rows independent of the real clock.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        const CertificateBadge result = certificateBadge(status, expiresUtc, now);
        QCOMPARE(result.label, badge);
        QCOMPARE(result.canRevoke, canRevoke);
        // The tone follows the label: "success" for Active, and "danger" for both Expired and
        // Revoked.
        QCOMPARE(result.tone, badge == QLatin1String("Active") ? QStringLiteral("success") : QStringLiteral("danger"));
    }

    // A 20-character thumbprint keeps its first 16 characters followed by an ellipsis.
    void shortThumbprint() { QCOMPARE(korvane::workstations::shortThumbprint(QStringLiteral("0123456789ABCDEF0123")), QStringLiteral("0123456789ABCDEF…")); }

    // The mask has one bullet (U+2022) per character of the untrimmed text, blanks included, up to
    // at most 12: "  abcde   " gives 10, and thirty characters give 12. Saving needs at least six
    // characters after trimming: " abcdef " trims to 6 and may be saved, while "  abcde   " trims
    // to 5 and six blanks trim to 0.
    void uninstallMaskAndSaveRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("five plus blanks") << "  abcde   " << QString(10, QChar(0x2022)) << false;
        QTest::newRow("six") << "abcdef" << QString(6, QChar(0x2022)) << true;
        QTest::newRow("six inside blanks") << " abcdef " << QString(8, QChar(0x2022)) << true;
        QTest::newRow("twelve") << "abcdefghijkl" << QString(12, QChar(0x2022)) << true;
        QTest::newRow("thirty") << QString(30, QLatin1Char('p')) << QString(12, QChar(0x2022)) << true;
        QTest::newRow("blank") << "      " << QString(6, QChar(0x2022)) << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void uninstallMaskAndSaveRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, mask);
        QFETCH(bool, canSave);
        // Both rules get the text exactly as typed.
        QCOMPARE(maskedPassword(text), mask);
        QCOMPARE(canSaveUninstallPassword(text), canSave);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so nothing here may need a window.
QTEST_GUILESS_MAIN(EnrolmentRulesTest)
#include "tst_enrolment_rules.moc"
