// The portal's rules as tables: start, search, bell, forced change, periods and months, attachments.

#include "console/ui/avatarimage.h"
#include "portal/messaging/attachmentimages.h"
#include "portal/messaging/attachmentrules.h"
#include "portal/portalrules.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>

using namespace korvane;
using namespace korvane::portal;

namespace {

// Encodes an image into an in-memory byte array in the named Qt image format. This lets the
// sniffing, decoding and avatar tests work on real image bytes without writing files.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer wraps bytes and must be open for writing before QImage::save can fill it.
    // Whatever the save writes ends up in bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Each _data slot builds a table of rows. QtTest then runs the slot of the same name without the
// suffix once per row, and that slot reads the columns back with QFETCH in the order they were
// declared.
class PortalRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a launch address, whether a token is stored, the expected start screen as an
    // int, and the reset token that should be taken from the address.
    void start_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("resetToken");
        // With no stored token and no reset link, the portal path starts at sign-in.
        QTest::newRow("portal path, no token") << "korvaneteam://app/employee/" << false << int(rules::Start::SignIn) << "";
        // A token plus the view=employee query starts in Loading, so the portal can be reached by
        // query as well as by path.
        QTest::newRow("view=employee with a token") << "korvaneteam://app/?view=employee" << true
                                                    << int(rules::Start::Loading) << "";
        // The reset value is percent-decoded, so abc%2B1 yields abc+1. The reset link wins even
        // though a token is stored.
        QTest::newRow("reset link beats a stored token")
            << "korvaneteam://app/employee?reset=abc%2B1" << true << int(rules::Start::Reset) << "abc+1";
        // An empty reset= counts as no reset at all, so the stored token leads to Loading and the
        // reset token is empty.
        QTest::newRow("empty reset value is no reset") << "korvaneteam://app/employee?reset=" << true
                                                       << int(rules::Start::Loading) << "";
    }
    void start()
    {
        QFETCH(QString, address);
        QFETCH(bool, hasToken);
        QFETCH(int, start);
        QFETCH(QString, resetToken);
        // Both sides are cast to int because the column is declared int. The address is parsed by
        // QUrl the same way for both calls.
        QCOMPARE(int(rules::startFor(QUrl(address), hasToken)), start);
        QCOMPARE(rules::resetTokenOf(QUrl(address)), resetToken);
    }

    // Each row pairs a query with the labels expected back, in result order.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("labels");
        // A query of only spaces acts as an empty query and returns the six section entries.
        QTest::newRow("empty: the six sections")
            << "  " << QStringList{"Overview", "My Activity", "Messages", "Schedule", "Consent & Privacy", "Profile"};
        // A query found in no label or hint returns an empty list, not the sections.
        QTest::newRow("pw matches nothing") << "pw" << QStringList{};
        QTest::newRow("pass") << "pass" << QStringList{"Change password"};
        // Matching ignores case: "Calendar" finds "Work calendar".
        QTest::newRow("calendar") << "Calendar" << QStringList{"Work calendar"};
        // "Top applications" does not contain the query in its label, so hint text is searched as
        // well as labels.
        QTest::newRow("hint text counts") << "my activity" << QStringList{"My Activity", "Top applications"};
        // "e" is in every entry: the list stops at eight, in table order.
        QTest::newRow("at most eight") << "e" << QStringList{"Overview", "My Activity", "Messages", "Schedule",
                                                             "Consent & Privacy", "Profile", "Take a break",
                                                             "Work calendar"};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, labels);
        QStringList found;
        // searchMatches returns indices into searchEntries(), so each label is looked up in that
        // same table. The order of the indices is the order being compared.
        for (int i : rules::searchMatches(query))
            found.append(rules::searchEntries().at(i).label);
        QCOMPARE(found, labels);
    }

    // Pins the table at fourteen entries and checks the focus value that some entries carry.
    void searchTableIsComplete()
    {
        QCOMPARE(rules::searchEntries().size(), 14);
        const auto &entries = rules::searchEntries();
        auto focusOf = [&](const QString &label) {
            for (const auto &e : entries)
                if (e.label == label)
                    return e.focus;
            // This sentinel makes a missing label fail the comparison. Without it, a missing label
            // could pass as an empty focus.
            return QStringLiteral("missing");
        };
        QCOMPARE(focusOf("Message an administrator"), QStringLiteral("message"));
        QCOMPARE(focusOf("Change password"), QStringLiteral("currentPassword"));
        QCOMPARE(focusOf("Edit name, job title or phone"), QStringLiteral("name"));
        // The upload entry has no field to focus, and its focus compares equal to a null QString.
        QCOMPARE(focusOf("Upload photo"), QString());
    }

    // Each row gives the unread reply count, the minutes since a break began (-1 for no break),
    // the expected item titles and details, and the bell's accessible label.
    void bell_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("breakMinutesAgo"); // -1: no break
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing") << 0 << -1 << QStringList{} << QStringList{} << "Status";
        // One reply uses the singular title and three use the plural. Either way the replies form
        // one item needing attention.
        QTest::newRow("one reply") << 1 << -1 << QStringList{"1 new reply from your administrators"}
                                   << QStringList{"Open Messages to read them."} << "Status, 1 needs attention";
        QTest::newRow("three replies") << 3 << -1 << QStringList{"3 new replies from your administrators"}
                                       << QStringList{"Open Messages to read them."} << "Status, 1 needs attention";
        // At 14 of 15 planned minutes the break is an update, not something needing attention.
        QTest::newRow("15-minute break at 14 minutes")
            << 0 << 14 << QStringList{"You are on a break"}
            << QStringList{"14m 0s of 15 min · screen keeps recording"} << "Status, 1 update";
        // At 16 minutes the break is past its plan, so it becomes an attention item and the detail
        // points to Schedule.
        QTest::newRow("15-minute break at 16 minutes")
            << 0 << 16 << QStringList{"Your break is over its planned time"}
            << QStringList{"16m 0s so far · planned 15 min. Open Schedule to end it."} << "Status, 1 needs attention";
        // The reply item comes before the break item. The label counts attention items only, so
        // these two items give "1 needs attention".
        QTest::newRow("reply and break") << 2 << 5
                                         << QStringList{"2 new replies from your administrators", "You are on a break"}
                                         << QStringList{"Open Messages to read them.",
                                                        "5m 0s of 15 min · screen keeps recording"}
                                         << "Status, 1 needs attention";
    }
    void bell()
    {
        QFETCH(int, unread);
        QFETCH(int, breakMinutesAgo);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, details);
        QFETCH(QString, label);
        // A fixed UTC instant keeps elapsed times exact, so a break from 14 minutes ago reads "14m
        // 0s".
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
        std::optional<rules::Break> onBreak;
        // The break starts breakMinutesAgo minutes before now, with a plan of 900 seconds to match
        // the "15 min" text.
        if (breakMinutesAgo >= 0)
            onBreak = rules::Break{now.addSecs(-60 * breakMinutesAgo), 15 * 60};
        const auto items = rules::statusItems(unread, onBreak, now);
        QStringList gotTitles, gotDetails;
        for (const auto &item : items) {
            gotTitles.append(item.title);
            gotDetails.append(item.detail);
        }
        QCOMPARE(gotTitles, titles);
        QCOMPARE(gotDetails, details);
        QCOMPARE(rules::bellLabel(items), label);
    }

    // Each row gives elapsed seconds and the timer text and line expected for a 900-second plan.
    void breakCard_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("line");
        QTest::newRow("just started") << 0 << "00:00:00" << "of 15 min · screen keeps recording";
        // Exactly 900 seconds still counts as within the plan. 901 is the first second reported as
        // over.
        QTest::newRow("exactly the plan") << 900 << "00:15:00" << "of 15 min · screen keeps recording";
        QTest::newRow("one second over") << 901 << "00:15:01" << "Over your planned 15 min · screen keeps recording";
        // 3*3600+62 = 10862 seconds, which formats as 03:01:02. Hours are zero-padded to two
        // digits.
        QTest::newRow("hours") << 3 * 3600 + 62 << "03:01:02" << "Over your planned 15 min · screen keeps recording";
    }
    void breakCard()
    {
        QFETCH(int, elapsed);
        QFETCH(QString, timer);
        QFETCH(QString, line);
        QCOMPARE(rules::timerText(elapsed), timer);
        QCOMPARE(rules::breakLine(elapsed, 900), line);
    }

    // Each row gives a response body, whether it yields an active break, and whether the body
    // counted as readable.
    void readBreak_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("onBreak");
        QTest::addColumn<bool>("readable");
        // An empty body and a JSON null both mean no break, but both are still readable. Non-JSON
        // and a break object without its start are not.
        QTest::newRow("empty body: no break") << QByteArray("") << false << true;
        QTest::newRow("null") << QByteArray("null") << false << true;
        QTest::newRow("open") << QByteArray(R"({"startedUtc":"2026-03-02T09:50:00Z","plannedDurationSeconds":900,"endedUtc":null})")
                              << true << true;
        // A break with an end time is not active, even though the body is valid.
        QTest::newRow("ended") << QByteArray(R"({"startedUtc":"2026-03-02T09:50:00Z","plannedDurationSeconds":900,"endedUtc":"2026-03-02T10:00:00Z"})")
                               << false << true;
        QTest::newRow("not json") << QByteArray("<html>") << false << false;
        // An object without startedUtc is reported as unreadable, not merely as no break.
        QTest::newRow("missing start") << QByteArray(R"({"plannedDurationSeconds":900})") << false << false;
    }
    void readBreak()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, onBreak);
        QFETCH(bool, readable);
        // The flag starts false, so the readable rows prove that readBreak sets it to true itself.
        bool gotReadable = false;
        QCOMPARE(rules::readBreak(body, &gotReadable).has_value(), onBreak);
        QCOMPARE(gotReadable, readable);
    }

    // Each row gives the temporary, new and confirm passwords, and the single problem text
    // expected. The text is empty when the change may be sent.
    void forcedChange_data()
    {
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("problem");
        // This row breaks two rules at once but reports only the missing temporary password, so
        // that check comes first.
        QTest::newRow("no temporary password, also short") << "" << "short" << "other"
                                                           << "Enter the temporary password you were given.";
        // Eleven characters fails and the next row's twelve passes, so the minimum length of 12 is
        // inclusive.
        QTest::newRow("11 characters") << "temp" << "abcdefghijk" << "abcdefghijk"
                                       << "Your new password must be at least 12 characters.";
        QTest::newRow("12 characters") << "temp" << "abcdefghijkl" << "abcdefghijkl" << "";
        // The two passwords differ only in the case of the last letter, so the comparison is
        // case-sensitive.
        QTest::newRow("mismatch") << "temp" << "abcdefghijkl" << "abcdefghijkL" << "The two passwords do not match.";
    }
    void forcedChange()
    {
        QFETCH(QString, temporary);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(QString, problem);
        QCOMPARE(rules::forcedChangeProblem(temporary, next, confirm), problem);
    }

    // Request bodies trim their text fields, keep the password exactly as typed, and leave out
    // optional fields that are blank after trimming.
    void bodiesLeaveOutEmptyOptionals()
    {
        // The last argument is only spaces, so the job title is blank after trimming and its key
        // is left out.
        const QJsonObject registration =
            rules::registrationBody("  Ada Byron ", " ada@example.com ", " secret ", " vm-0042 ", "   ");
        QCOMPARE(registration.value("displayName").toString(), QStringLiteral("Ada Byron"));
        QCOMPARE(registration.value("email").toString(), QStringLiteral("ada@example.com"));
        QCOMPARE(registration.value("password").toString(), QStringLiteral(" secret ")); // passwords are never trimmed
        QCOMPARE(registration.value("vmCode").toString(), QStringLiteral("vm-0042"));
        QVERIFY(!registration.contains("jobTitle"));
        // A job title with text is included, and it is trimmed.
        QCOMPARE(rules::registrationBody("a", "b", "c", "d", " Lead ").value("jobTitle").toString(), QStringLiteral("Lead"));

        // An empty job title is omitted from the profile body, while the name and phone are
        // trimmed.
        const QJsonObject profile = rules::profileBody(" Lena ", "", " 555 ");
        QVERIFY(!profile.contains("jobTitle"));
        QCOMPARE(profile.value("phone").toString(), QStringLiteral("555"));
        QCOMPARE(profile.value("displayName").toString(), QStringLiteral("Lena"));
    }

    void initialsAndBadge()
    {
        // A multi-word name gives the uppercased first letters of the first and last words. A
        // single word gives one letter, and an empty name gives "?".
        QCOMPARE(rules::initials("lena maria hartmann"), QStringLiteral("LH"));
        QCOMPARE(rules::initials("  Cher "), QStringLiteral("C"));
        QCOMPARE(rules::initials(""), QStringLiteral("?"));
        // A zero count gives no badge. Counts up to 99 are shown as they are, and anything larger
        // shows as 99+.
        QCOMPARE(rules::badgeText(0), QString());
        QCOMPARE(rules::badgeText(99), QStringLiteral("99"));
        QCOMPARE(rules::badgeText(100), QStringLiteral("99+"));
    }

    // Each row gives the current period's seconds, the seconds over the doubled period (current
    // plus previous), and the expected change text.
    void periodChange_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("doubled");
        QTest::addColumn<QString>("change");
        // When the doubled value equals the current one, the previous period is 0 and no
        // percentage results.
        QTest::newRow("previous 0: no change") << 3600.0 << 3600.0 << "";
        // A doubled value below the current one would make the previous period negative. It
        // behaves like a previous period of 0.
        QTest::newRow("doubled below current: previous 0") << 3600.0 << 1000.0 << "";
        // previous = 6000-3600 = 2400, and 3600 is 1.5 times 2400, so the text is +50%.
        QTest::newRow("up") << 3600.0 << 6000.0 << "+50%";
        // previous = 5400-1800 = 3600, and 1800 is half of that, so the text is -50%.
        QTest::newRow("down") << 1800.0 << 5400.0 << "-50%";
        // previous = 2001-1000 = 1001, so 1000 is about 0.1% below it. That rounds to 0% and ends
        // as empty text.
        QTest::newRow("rounds to 0") << 1000.0 << 2001.0 << "";
    }
    void periodChange()
    {
        QFETCH(double, current);
        QFETCH(double, doubled);
        QFETCH(QString, change);
        const auto got = rules::periodChange(current, doubled);
        // A nullopt from periodChange and an empty changeText both end as an empty string here, so
        // these rows cannot tell the two apart.
        QCOMPARE(got ? rules::changeText(*got) : QString(), change);
    }

    void months()
    {
        // Month arithmetic crosses the year boundary in both directions.
        QCOMPARE(rules::shiftMonth(2026, 12, 1), std::make_pair(2027, 1));
        QCOMPARE(rules::shiftMonth(2027, 1, -1), std::make_pair(2026, 12));
        // March 2026 starts on a Sunday, so nothing comes before it; May 2026 starts on a Friday.
        QCOMPARE(rules::leadingBlanks(2026, 3), 0);
        QCOMPARE(rules::leadingBlanks(2026, 5), 5);
        // lastSevenDays returns the seven days ending on the given date, oldest first. For 3
        // January 2027 that runs from 28 December 2026 through 3 January.
        const auto days = rules::lastSevenDays(QDate(2027, 1, 3));
        QCOMPARE(days.first(), QDate(2026, 12, 28));
        QCOMPARE(days.last(), QDate(2027, 1, 3));
        // monthsOf lists each distinct year and month once, in date order, so a week that crosses
        // the year end gives two months.
        QCOMPARE(rules::monthsOf(days), (QList<std::pair<int, int>>{{2026, 12}, {2027, 1}}));
        // 14 to 20 January lies within one month, so only one month comes back.
        QCOMPARE(rules::monthsOf(rules::lastSevenDays(QDate(2027, 1, 20))).size(), 1);
    }

    // Each row gives a name and type as they arrive from a paste, and the name and type the
    // attachment should use.
    void pastedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedMime");
        // A generic paste name is replaced by "pasted-" plus the stamp passed to pastedFileName,
        // with an extension taken from the type.
        QTest::newRow("image.png") << "image.png" << "image/png" << "pasted-1700000000000.png" << "image/png";
        // A JPEG gets ".jpg", whatever the case or spelling of the original extension.
        QTest::newRow("IMAGE.JPEG as jpeg") << "IMAGE.JPEG" << "image/jpeg" << "pasted-1700000000000.jpg" << "image/jpeg";
        // A blob with no type is treated as image/png.
        QTest::newRow("blob without a type") << "blob" << "" << "pasted-1700000000000.png" << "image/png";
        QTest::newRow("no name, webp") << "" << "image/webp" << "pasted-1700000000000.webp" << "image/webp";
        // A name that is not a generic paste name is kept, along with its type.
        QTest::newRow("report.pdf keeps its name") << "report.pdf" << "application/pdf" << "report.pdf" << "application/pdf";
        // A name close to the generic one, like image-1.png, is still kept as given.
        QTest::newRow("image-1.png keeps its name") << "image-1.png" << "image/png" << "image-1.png" << "image/png";
    }
    void pastedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QString, expected);
        QFETCH(QString, expectedMime);
        QCOMPARE(messaging::pastedFileName(name, mime, 1700000000000), expected);
        QCOMPARE(messaging::pastedMimeType(mime), expectedMime);
    }

    // Each row gives an incoming attachment name and the name that is safe to save it under.
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent folders") << "../../x" << "x";
        QTest::newRow("windows drive") << "C:\\x" << "x";
        // Reserved device names get an underscore in front. The com1.tar.gz row shows the check
        // looks at the part before the first dot and ignores case.
        QTest::newRow("reserved name") << "CON.txt" << "_CON.txt";
        QTest::newRow("reserved with a double extension") << "com1.tar.gz" << "_com1.tar.gz";
        // The characters < > : " | ? * and control characters are dropped, not replaced, so only
        // the letters and ".txt" remain.
        QTest::newRow("forbidden characters and controls") << "a<b>c:d\"e|f?g*h\x01.txt" << "abcdefgh.txt";
        // Trailing dots and spaces are stripped, even when they are mixed together.
        QTest::newRow("trailing dots and spaces") << "notes.txt. . " << "notes.txt";
        // A name that ends up empty, including one made only of dots, falls back to "attachment".
        QTest::newRow("empty") << "" << "attachment";
        QTest::newRow("only dots") << "..." << "attachment";
        QTest::newRow("plain") << "leave-request.pdf" << "leave-request.pdf";
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(messaging::safeFileName(name), expected);
    }

    // Long names are cut to fit 255 UTF-8 bytes while keeping their extension.
    void longNamesKeepTheirExtension()
    {
        // 300 a's plus ".pdf" is 304 bytes. The result must be exactly 255 bytes and still end
        // with ".pdf".
        const QString name = QString(300, QLatin1Char('a')) + QStringLiteral(".pdf");
        const QString safe = messaging::safeFileName(name);
        QCOMPARE(safe.toUtf8().size(), 255);
        QVERIFY(safe.endsWith(QStringLiteral(".pdf")));
        // Multi-byte characters are never cut in half.
        const QString wide = QString(200, QChar(0x00e9)) + QStringLiteral(".txt");
        const QString safeWide = messaging::safeFileName(wide);
        QVERIFY(safeWide.toUtf8().size() <= 255);
        QVERIFY(safeWide.endsWith(QStringLiteral(".txt")));
        // Decoding the UTF-8 back gives the same string only if no character was split by the cut.
        QCOMPARE(QString::fromUtf8(safeWide.toUtf8()), safeWide);
    }

    // The MIME type is taken from the bytes rather than the extension, and only some image types
    // may be shown inline.
    void typesComeFromTheContent()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QByteArray png = encoded(picture, "PNG");
        // Real PNG bytes under a .txt name still sniff as image/png.
        QCOMPARE(messaging::sniffMimeType(png, QStringLiteral("holiday.txt")), QStringLiteral("image/png"));
        // A ".png" that holds text is text, and is never shown inline.
        const QString textAsPng = messaging::sniffMimeType("just some words\n", QStringLiteral("photo.png"));
        // The sniffed type is printed on failure.
        QVERIFY2(!textAsPng.startsWith(QStringLiteral("image/")), qPrintable(textAsPng));
        QVERIFY(!messaging::isInlineImageType(textAsPng));
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
        const QString svgType = messaging::sniffMimeType(svg, QStringLiteral("logo.svg"));
        QCOMPARE(svgType, QStringLiteral("image/svg+xml"));
        // SVG is recognised as image/svg+xml but is not allowed inline.
        QVERIFY(!messaging::isInlineImageType(svgType));
        // An upper-case type is accepted, so the inline check ignores case.
        QVERIFY(messaging::isInlineImageType(QStringLiteral("image/JPEG")));

        QString error;
        // Text bytes fail to decode, which gives a null image and fills the error text.
        QVERIFY(messaging::AttachmentImages::decode("just some words\n", {}, &error).isNull());
        QCOMPARE(error, QStringLiteral("Couldn't load image"));
        // SVG bytes do not decode either. No error pointer is passed here, which is allowed.
        QVERIFY(messaging::AttachmentImages::decode(svg, {}).isNull());
        // The 8x8 PNG requested at 4x4 comes back at exactly 4x4.
        const QImage shown = messaging::AttachmentImages::decode(png, QSize(4, 4));
        QCOMPARE(shown.size(), QSize(4, 4));
    }

    void sizes()
    {
        // Zero bytes gives empty text. 1536 bytes is shown as 1.5 KB, so a KB here is 1024 bytes.
        QCOMPARE(messaging::sizeText(0), QString());
        QCOMPARE(messaging::sizeText(1536), QStringLiteral("1.5 KB"));
        // The too-large message names the file and a 25 MB limit.
        QCOMPARE(messaging::tooLargeText("big.iso"), QStringLiteral("big.iso is larger than 25 MB and cannot be attached."));
    }

    // prepareAvatar should crop the centre square of a non-square picture, scale it to 256x256,
    // and return it as a JPEG data URL.
    void avatarIsTheCentreSquare()
    {
        // A wide picture: red left third, green middle, blue right third. The centre square is green.
        QImage wide(900, 300, QImage::Format_RGB32);
        QPainter painter(&wide);
        painter.fillRect(0, 0, 300, 300, Qt::red);
        painter.fillRect(300, 0, 300, 300, Qt::green);
        painter.fillRect(600, 0, 300, 300, Qt::blue);
        // The painter must end before the image is encoded, so the drawing is complete in the
        // saved bytes.
        painter.end();
        const auto prepared = ui::prepareAvatar(encoded(wide, "PNG"));
        QVERIFY(prepared);
        QVERIFY(prepared->startsWith(QStringLiteral("data:image/jpeg;base64,")));
        // The base64 payload after the first comma is decoded back into raw bytes.
        const QByteArray jpeg = QByteArray::fromBase64(prepared->section(QLatin1Char(','), 1).toLatin1());
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer);
        // The reader detects the format from the bytes, which proves the URL holds a real JPEG and
        // not just a JPEG header.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage result = reader.read();
        QCOMPARE(result.size(), QSize(256, 256));
        // The centre square of 900x300 spans x 300 to 600, which is all green. Corners and centre
        // should therefore all be green, and the thresholds allow for JPEG's lossy colours.
        for (const QPoint p : {QPoint(2, 2), QPoint(128, 128), QPoint(253, 253)}) {
            const QColor c = result.pixelColor(p);
            QVERIFY2(c.green() > 200 && c.red() < 60 && c.blue() < 60, qPrintable(c.name()));
        }
    }

    void avatarRefusesWhatDoesNotDecode()
    {
        // Text bytes and an empty array both give no value rather than an empty URL.
        QVERIFY(!ui::prepareAvatar("hello, I am a text file"));
        QVERIFY(!ui::prepareAvatar(QByteArray()));
        QCOMPARE(ui::notAnImageText(), QStringLiteral("Please choose an image file."));
    }
};

QTEST_MAIN(PortalRules)
#include "tst_portal_rules.moc"
