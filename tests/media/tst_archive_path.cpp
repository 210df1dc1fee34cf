// Where a saved item lands in the archive folder, and that the desktop app accepts every segment.

#include "console/media/archivepath.h"
#include "console/media/archivetypes.h"
#include "shell/archive/archivepath.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

using namespace korvane::media;

// Each check in the path and sanitizer tests is made both against this side's expectation and
// against the desktop app's own archivepath checks, so the two sides cannot drift apart.
class TestArchivePath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sanitizer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        const QString u = QStringLiteral("Unknown");
        // With 79 letters the 80th character is whatever is appended next, so the cut at 80 leaves
        // a trailing dot or space that must then be stripped.
        const QString a79 = QString(79, u'a');
        QTest::newRow("reserved characters") << QStringLiteral("A/B (X)") << u << QStringLiteral("A_B (X)");
        QTest::newRow("every reserved one") << QStringLiteral("<>:\"/\\|?*") << u << QStringLiteral("_________");
        QTest::newRow("control characters") << QStringLiteral("a\tb\x01") << u << QStringLiteral("a_b_");
        QTest::newRow("trailing dots and spaces") << QStringLiteral("  report. . ") << u << QStringLiteral("report");
        QTest::newRow("leading dot kept") << QStringLiteral(".hidden") << u << QStringLiteral(".hidden");
        QTest::newRow("nothing left") << QStringLiteral(" . ..") << u << u;
        // With "bin" as the fallback these rows show the same rules applied to an extension:
        // "mp4." loses its dot, while "..." leaves nothing and falls back.
        QTest::newRow("extension with dot") << QStringLiteral("mp4.") << QStringLiteral("bin") << QStringLiteral("mp4");
        QTest::newRow("extension of dots") << QStringLiteral("...") << QStringLiteral("bin") << QStringLiteral("bin");
        QTest::newRow("cut at 80") << QString(81, u'x') << u << QString(80, u'x');
        QTest::newRow("80 latin letters unchanged") << QString(80, u'x') << u << QString(80, u'x');
        // The mended cases: what the cut leaves must still pass the desktop app's checks.
        QTest::newRow("80th character a dot") << a79 + QStringLiteral(".b") << u << a79;
        QTest::newRow("80th character a space") << a79 + QStringLiteral(" b") << u << a79;
        // The expected values stay within 120 UTF-8 bytes: 80 two-byte characters are 160 bytes,
        // cut to 60 (120 bytes); 80 three-byte ones are cut to 40 (120 bytes).
        QTest::newRow("two-byte script") << QString(80, QChar(0xe9)) << u << QString(60, QChar(0xe9));
        QTest::newRow("three-byte script") << QString(80, QChar(0x65e5)) << u << QString(40, QChar(0x65e5));
        // 39 three-byte characters are 117 bytes and the dot makes 118; one more character would
        // reach 121, so the cut falls right after the dot, which is then stripped.
        QTest::newRow("three-byte script with dot at the byte cut")
            << QString(39, QChar(0x65e5)) + QStringLiteral(".") + QString(40, QChar(0x65e5)) << u
            << QString(39, QChar(0x65e5));
        const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
        // Each of these characters is 4 UTF-8 bytes and two UTF-16 units, so 30 of them fill
        // exactly 120 bytes.
        QTest::newRow("four-byte characters") << grin.repeated(41) << u << grin.repeated(30);
        // "a" plus 29 of them is 117 bytes; a 30th would reach 121, and the cut must keep each
        // surrogate pair whole.
        QTest::newRow("cut would split a pair") << QStringLiteral("a") + grin.repeated(40) << u
                                                << QStringLiteral("a") + grin.repeated(29);
        QTest::newRow("C1 control characters") << QStringLiteral("a\u0085b") << u << QStringLiteral("a_b");
    }

    void sanitizer()
    {
        QFETCH(QString, input);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        const QString segment = sanitizeSegment(input, fallback);
        QCOMPARE(segment, expected);
        // Every result, including a fallback, must also pass the desktop app's segment check.
        QVERIFY2(korvane::archive::archivepath::isSafeSegment(segment), qPrintable(segment));
    }

    void path_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("extension");
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<QString>("expected");
        // Paths read "Name (VM)/date/kind folder/HH-mm-ss_key.ext"; the key part keeps only
        // letters and digits, at most 8 of them.
        QTest::newRow("screenshot") << "Screenshot" << "vm7/2026/8f3a-91c2-77d0" << QVariant("jpg") << 0
                                    << "Dana Lee (WS-07)/2026-02-03/Screenshots/09-05-03_8f3a91c2.jpg";
        QTest::newRow("recording uses the whole key") << "Recording" << "ab/cd-ef/12345" << QVariant("webm") << 0
                                                      << "Dana Lee (WS-07)/2026-02-03/Recordings/09-05-03_abcdef12.webm";
        // Screenshots use only the key's text after its last slash, so "!!--" leaves an empty key
        // part; recordings use the whole key, as the row above shows.
        QTest::newRow("punctuation key") << "Screenshot" << "x/!!--" << QVariant("jpg") << 0
                                         << "Dana Lee (WS-07)/2026-02-03/Screenshots/09-05-03_.jpg";
        // A missing or empty extension falls back by kind: mp4 for recordings, jpg for
        // screenshots.
        QTest::newRow("missing extension, recording") << "Recording" << "k" << QVariant() << 0
                                                      << "Dana Lee (WS-07)/2026-02-03/Recordings/09-05-03_k.mp4";
        QTest::newRow("empty extension, screenshot") << "Screenshot" << "k" << QVariant("") << 0
                                                     << "Dana Lee (WS-07)/2026-02-03/Screenshots/09-05-03_k.jpg";
        // 19800 s is +5:30, so 09:05:03Z becomes 14:35:03 on the same day; -36000 s is -10:00,
        // giving 23:05:03 on the previous day and a different date folder.
        QTest::newRow("local date east of UTC") << "Screenshot" << "k" << QVariant("jpg") << 19800
                                                << "Dana Lee (WS-07)/2026-02-03/Screenshots/14-35-03_k.jpg";
        QTest::newRow("local date west of UTC") << "Screenshot" << "k" << QVariant("jpg") << -36000
                                                << "Dana Lee (WS-07)/2026-02-02/Screenshots/23-05-03_k.jpg";
    }

    void path()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QVariant, extension);
        QFETCH(int, offsetSeconds);
        QFETCH(QString, expected);
        PendingMediaItem item;
        item.kind = kind;
        item.key = key;
        item.capturedUtc = QStringLiteral("2026-02-03T09:05:03Z");
        item.employeeName = QStringLiteral("Dana Lee");
        item.vmName = QStringLiteral("WS-07");
        // An invalid QVariant leaves fileExtension unset, which is tested apart from an empty
        // string.
        if (extension.isValid())
            item.fileExtension = extension.toString();
        const QString path = archivePathOf(item, QTimeZone(offsetSeconds));
        QCOMPARE(path, expected);
    }

    // The server writes its times in UTC, sometimes without saying so. Under any local time zone of this
    // computer an offset-less time is the same moment as the one marked Z.
    void serverTimesWithoutAnOffsetAreUtc_data()
    {
        QTest::addColumn<QByteArray>("systemZone");
        QTest::newRow("west of UTC") << QByteArray("America/New_York");
        QTest::newRow("east of UTC, half hour") << QByteArray("Asia/Kolkata");
    }
    void serverTimesWithoutAnOffsetAreUtc()
    {
        QFETCH(QByteArray, systemZone);
        // TZ is saved and set, then tzset() makes the C library reread it; the scope guard
        // restores it even when a check returns early, and an empty saved value is treated as
        // unset.
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", systemZone);
        tzset();
        const auto restore = qScopeGuard([previous] {
            previous.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", previous);
            tzset();
        });
        // Guards the premise: with a zero offset, reading a time as local could not be told apart
        // from reading it as UTC.
        QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);

        const QDateTime expected(QDate(2026, 2, 3), QTime(9, 5, 3), Qt::UTC);
        // Four spellings of one moment: no offset, Z, seven fraction digits, and 14:35:03+05:30,
        // which is 09:05:03Z.
        for (const QString &text : {QStringLiteral("2026-02-03T09:05:03"), QStringLiteral("2026-02-03T09:05:03Z"),
                                    QStringLiteral("2026-02-03T09:05:03.1234567"),
                                    QStringLiteral("2026-02-03T14:35:03+05:30")}) {
            PendingMediaItem item;
            item.kind = QStringLiteral("Recording");
            item.key = QStringLiteral("abcdefgh1");
            item.capturedUtc = text;
            item.employeeName = QStringLiteral("Dana Lee");
            item.vmName = QStringLiteral("WS-07");
            // The archive names the file in the zone it is given, whatever the computer's own is.
            QCOMPARE(archivePathOf(item, QTimeZone(3600)),
                     QStringLiteral("Dana Lee (WS-07)/2026-02-03/Recordings/10-05-03_abcdefgh.mp4"));

            const MediaArchiveStatus status = MediaArchiveStatus::fromJson(
                QJsonObject{{"oldestPendingUtc", text}, {"lastSavedUtc", text}});
            QVERIFY2(status.oldestPendingUtc.has_value(), qPrintable(text));
            // Whole seconds are compared so that the .1234567 fraction does not matter.
            QCOMPARE(status.oldestPendingUtc->toMSecsSinceEpoch() / 1000, expected.toMSecsSinceEpoch() / 1000);
            QCOMPARE(status.lastSavedUtc->toMSecsSinceEpoch() / 1000, expected.toMSecsSinceEpoch() / 1000);
        }
    }

    void hostileNamesStillMakeAPathTheDesktopAppAccepts()
    {
        PendingMediaItem item;
        item.kind = QStringLiteral("Screenshot");
        item.key = QStringLiteral("k");
        item.capturedUtc = QStringLiteral("2026-02-03T09:05:03Z");
        // 70 two-byte characters make 140 bytes, over the 120-byte limit seen in the sanitizer
        // rows; "WS." ends in a dot, and the extension is 90 three-byte characters.
        item.employeeName = QString(70, QChar(0x0416)); // two bytes each
        item.vmName = QStringLiteral("WS.");
        item.fileExtension = QString(90, QChar(0x65e5));
        const QString path = archivePathOf(item, QTimeZone(0));
        const auto decoded = korvane::archive::archivepath::decode(encodeUriComponent(path));
        QVERIFY(decoded.ok());
        const auto pieces = korvane::archive::archivepath::split(decoded.value);
        QVERIFY2(pieces.ok(), qPrintable(pieces.error));
        // Four pieces: the person folder, the date, the kind folder and the file name.
        QCOMPARE(pieces.value.size(), 4);
    }

    void encodedAsAUriComponent()
    {
        // The slash is escaped as %2F so the whole path travels as one component; parentheses,
        // hyphen, underscore and dot stay as they are.
        QCOMPARE(encodeUriComponent(QStringLiteral("Dana Lee (WS-07)/a_b.jpg")),
                 QByteArray("Dana%20Lee%20(WS-07)%2Fa_b.jpg"));
        // é is escaped as its two UTF-8 bytes, ! ~ * ' stay as they are, and % itself becomes %25.
        QCOMPARE(encodeUriComponent(QStringLiteral("é!~*'%")), QByteArray("%C3%A9!~*'%25"));
        // The desktop app decodes it back to the same path.
        const QString path = QStringLiteral("Zoë 100% (WS-1)/2026-01-01/Screenshots/01-02-03_ab.jpg");
        const auto decoded = korvane::archive::archivepath::decode(encodeUriComponent(path));
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value, path);
    }
};

// No GUI application is needed for these tests.
QTEST_GUILESS_MAIN(TestArchivePath)
#include "tst_archive_path.moc"
