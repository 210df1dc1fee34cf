/*
 * Table-driven checks of the format helpers that turn raw figures, variants and server timestamps
 * into display text. Fixed locales and fixed-offset zones keep the results the same on every
 * machine. Each _data slot lists inputs with the exact expected text, and its paired slot fetches
 * a row and compares one call. Unusable input falls back to "0 B" for sizes and to a dash for
 * durations, plain values and times.
 */
#include "console/ui/formats.h"

#include <QTest>

#include <limits>

using namespace korvane;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);
// Fixed UTC offsets with no daylight-saving rule, so the results never shift: +5:30 and -5:00.
const QTimeZone India(5 * 3600 + 30 * 60);
const QTimeZone Eastern(-5 * 3600);
} // namespace

class TestFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Units step by 1024 up to TB. Below 10 of a unit one decimal shows, from 10 on a whole
    // number, and bytes are always whole. Rounding happens before the form is chosen: 10188 B is
    // 9.949 KB and prints 9.9 KB, while 10239 B is 9.999 KB, which rounds to 10.0 and prints 10
    // KB.
    void byteSize_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0 B";
        QTest::newRow("negative") << -512.0 << "0 B";
        QTest::newRow("not a number") << NaN << "0 B";
        QTest::newRow("infinite") << Infinity << "0 B";
        QTest::newRow("below a byte") << 0.4 << "0 B";
        QTest::newRow("one byte") << 1.0 << "1 B";
        QTest::newRow("bytes stay whole") << 1023.0 << "1023 B";
        QTest::newRow("one KB") << 1024.0 << "1.0 KB";
        QTest::newRow("one and a half KB") << 1536.0 << "1.5 KB";
        QTest::newRow("just under ten KB") << 10188.0 << "9.9 KB";
        QTest::newRow("rounds up to ten KB") << 10239.0 << "10 KB";
        QTest::newRow("ten KB") << 10240.0 << "10 KB";
        QTest::newRow("ten and a half KB rounds up") << 10752.0 << "11 KB";
        QTest::newRow("largest whole KB") << 1047552.0 << "1023 KB";
        // 1048064 B is 1023.5 KB, which rounds to 1024 KB and is therefore shown as 1.0 MB.
        QTest::newRow("rounds up to one MB") << 1048064.0 << "1.0 MB";
        QTest::newRow("a byte under one MB") << 1048575.0 << "1.0 MB";
        // 1023.6 B rounds to 1024 B, which crosses into KB.
        QTest::newRow("fraction of a byte under one KB") << 1023.6 << "1.0 KB";
        QTest::newRow("MB") << 5.25 * 1024 * 1024 << "5.3 MB";
        QTest::newRow("GB") << 123.4 * 1024 * 1024 * 1024 << "123 GB";
        QTest::newRow("TB") << 1024.0 * 1024 * 1024 * 1024 << "1.0 TB";
        // No unit comes after TB, so larger sizes keep counting in TB.
        QTest::newRow("TB is the largest unit") << 2048.0 * 1024 * 1024 * 1024 * 1024 << "2048 TB";
    }

    void byteSize()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(format::byteSize(bytes), text);
    }

    // An empty optional counts as zero bytes, and a present one formats like the plain overload.
    void missingByteSizeIsZero()
    {
        QCOMPARE(format::byteSize(std::optional<double>()), QStringLiteral("0 B"));
        QCOMPARE(format::byteSize(std::optional<double>(1536)), QStringLiteral("1.5 KB"));
    }

    // Seconds are rounded half up before they are split, so rounding can carry over. 59.5 s
    // becomes 60 and prints 1m 0s, and 3659.6 s becomes 3660, which prints 1h 1m. From an hour on,
    // seconds are dropped and hours never roll into days: 90061 s is 25h 1m 1s and prints 25h 1m.
    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0s";
        QTest::newRow("negative counts as zero") << -42.0 << "0s";
        QTest::newRow("rounds down") << 0.4 << "0s";
        QTest::newRow("rounds half up") << 0.5 << "1s";
        QTest::newRow("seconds") << 59.4 << "59s";
        QTest::newRow("rounding reaches a minute") << 59.5 << "1m 0s";
        QTest::newRow("one minute") << 60.0 << "1m 0s";
        QTest::newRow("minutes and seconds") << 61.0 << "1m 1s";
        QTest::newRow("last second before an hour") << 3599.0 << "59m 59s";
        QTest::newRow("one hour") << 3600.0 << "1h 0m";
        QTest::newRow("hours drop seconds") << 3661.0 << "1h 1m";
        QTest::newRow("rounding carries into minutes") << 3659.6 << "1h 1m";
        QTest::newRow("hours do not roll into days") << 90061.0 << "25h 1m";
        QTest::newRow("not a number") << NaN << "—";
        QTest::newRow("infinite") << Infinity << "—";
        QTest::newRow("negative infinite") << -Infinity << "—";
    }

    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(format::duration(seconds), text);
    }

    // Unlike a missing byte size, a missing duration is unknown rather than zero.
    void missingDurationIsUnknown()
    {
        QCOMPARE(format::duration(std::optional<double>()), QStringLiteral("—"));
        QCOMPARE(format::duration(std::optional<double>(75)), QStringLiteral("1m 15s"));
    }

    // Digit grouping follows the locale passed in, not the default locale.
    void count_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << English << "0";
        QTest::newRow("no grouping below a thousand") << qint64(999) << English << "999";
        QTest::newRow("English thousands") << qint64(1234) << English << "1,234";
        QTest::newRow("English millions") << qint64(1234567) << English << "1,234,567";
        QTest::newRow("German grouping") << qint64(1234567) << German << "1.234.567";
        QTest::newRow("negative") << qint64(-1234) << English << "-1,234";
    }

    void count()
    {
        QFETCH(qint64, value);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(format::count(value, locale), text);
    }

    // Absent, null, empty or blank text and NaN all give the dash, but zero is a real value.
    void orUnknown_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QVariant() << "—";
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "—";
        QTest::newRow("empty text") << QVariant(QString()) << "—";
        QTest::newRow("blank text") << QVariant(QStringLiteral("  ")) << "—";
        QTest::newRow("not a number") << QVariant(NaN) << "—";
        QTest::newRow("text") << QVariant(QStringLiteral("WS-07")) << "WS-07";
        QTest::newRow("zero is a value") << QVariant(0) << "0";
        QTest::newRow("decimal") << QVariant(1.5) << "1.5";
    }

    void orUnknown()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(format::orUnknown(value), text);
    }

    // The optional overload calls the formatter only when a value is present, so 0 still reaches
    // it and reads 0%.
    void optionalFiguresUseTheirFormatOrUnknown()
    {
        const auto percent = [](int v) { return QStringLiteral("%1%").arg(v); };
        QCOMPARE(format::orUnknown(std::optional<int>(), percent), QStringLiteral("—"));
        QCOMPARE(format::orUnknown(std::optional<int>(0), percent), QStringLiteral("0%"));
    }

    // Integers, doubles and text that parses as a number once trimmed give a value. Booleans,
    // lists, other text and absent values give an empty optional rather than zero.
    void numberOf_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("number");
        QTest::newRow("absent") << QVariant() << false << 0.0;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false << 0.0;
        QTest::newRow("integer") << QVariant(42) << true << 42.0;
        // This value is above the 32-bit range and must survive as a double.
        QTest::newRow("large integer") << QVariant(qint64(5'000'000'000)) << true << 5e9;
        QTest::newRow("double") << QVariant(1.5) << true << 1.5;
        QTest::newRow("numeric text") << QVariant(QStringLiteral(" 1536 ")) << true << 1536.0;
        QTest::newRow("other text") << QVariant(QStringLiteral("big")) << false << 0.0;
        QTest::newRow("empty text") << QVariant(QString()) << false << 0.0;
        QTest::newRow("boolean") << QVariant(true) << false << 0.0;
        QTest::newRow("list") << QVariant(QVariantList{1}) << false << 0.0;
    }

    void numberOf()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, present);
        QFETCH(double, number);
        const std::optional<double> read = format::numberOf(value);
        QCOMPARE(read.has_value(), present);
        if (present)
            QCOMPARE(*read, number);
    }

    // Z, a numeric offset or no offset are all accepted, and no offset means UTC. Fractions are
    // kept to milliseconds, so .1234567 gives 123 ms. Surrounding space is trimmed. A bare date or
    // an out-of-range field gives an invalid QDateTime.
    void parseServerTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        const QDateTime instant(QDate(2024, 1, 5), QTime(14, 3, 5), Qt::UTC);
        QTest::newRow("Z") << "2024-01-05T14:03:05Z" << instant;
        QTest::newRow("milliseconds") << "2024-01-05T14:03:05.250Z" << instant.addMSecs(250);
        QTest::newRow("seven fractional digits") << "2024-01-05T14:03:05.1234567Z" << instant.addMSecs(123);
        QTest::newRow("no offset means UTC") << "2024-01-05T14:03:05" << instant;
        QTest::newRow("no offset with fraction") << "2024-01-05T14:03:05.5" << instant.addMSecs(500);
        QTest::newRow("positive offset") << "2024-01-05T16:03:05+02:00" << instant;
        QTest::newRow("negative offset") << "2024-01-05T09:03:05-05:00" << instant;
        QTest::newRow("surrounding space") << " 2024-01-05T14:03:05Z " << instant;
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("words") << "yesterday" << QDateTime();
        QTest::newRow("date only is not an instant") << "2024-01-05" << QDateTime();
        QTest::newRow("month out of range") << "2024-13-05T14:03:05Z" << QDateTime();
        QTest::newRow("hour out of range") << "2024-01-05T25:03:05Z" << QDateTime();
    }

    void parseServerTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const QDateTime parsed = format::parseServerTime(text);
        // Validity is compared first, and the instant is then compared in UTC, so the zone the
        // parsed value carries does not matter.
        QCOMPARE(parsed.isValid(), utc.isValid());
        if (utc.isValid())
            QCOMPARE(parsed.toUTC(), utc);
    }

    // The text is parsed, moved into the given zone and printed in the locale's short forms.
    // 20:00Z plus 5:30 is 01:30 on the next day, 03:00Z minus 5 hours is 22:00 on the previous
    // day, and 22:00+02:00 is 20:00Z, which is 15:00 at -5:00.
    void localTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // One case a line reads best here.
        // clang-format off
        QTest::newRow("crosses into the next day")
            << "2024-01-05T20:00:00Z" << English << India << "1/6/2024 1:30 AM" << "1/6/2024" << "1:30 AM";
        QTest::newRow("crosses into the previous day")
            << "2024-01-05T03:00:00Z" << English << Eastern << "1/4/2024 10:00 PM" << "1/4/2024" << "10:00 PM";
        QTest::newRow("German forms")
            << "2024-01-05T20:00:00Z" << German << India << "06.01.2024 01:30" << "06.01.2024" << "01:30";
        QTest::newRow("offset in the text")
            << "2024-01-05T22:00:00+02:00" << German << Eastern << "05.01.2024 15:00" << "05.01.2024" << "15:00";
        // A date without a time is not moved between zones, and it has no time to show.
        QTest::newRow("a calendar day stays that day")
            << "2024-01-05" << English << Eastern << "1/5/2024" << "1/5/2024" << "—";
        QTest::newRow("empty") << "" << English << India << "—" << "—" << "—";
        QTest::newRow("unreadable") << "5 Jan" << English << India << "—" << "—" << "—";
        // clang-format on
    }

    void localTimes()
    {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(QTimeZone, zone);
        QFETCH(QString, dateTime);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QCOMPARE(format::dateTime(text, locale, zone), dateTime);
        QCOMPARE(format::date(text, locale, zone), date);
        QCOMPARE(format::time(text, locale, zone), time);
    }

    // The QDateTime overloads convert in the same way, and an invalid value gives the dash.
    void dateTimeValues()
    {
        const QDateTime moment(QDate(2024, 1, 5), QTime(20, 0), Qt::UTC);
        QCOMPARE(format::dateTime(moment, English, India), QStringLiteral("1/6/2024 1:30 AM"));
        QCOMPARE(format::date(QDateTime(), English, India), QStringLiteral("—"));
        QCOMPARE(format::time(QDateTime(), English, India), QStringLiteral("—"));
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_ui_formats.moc"
