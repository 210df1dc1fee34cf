/*
 * Pure formatting for byte sizes, durations, counts, placeholders and server timestamps. Server
 * texts with a time go through parseServerTime, which trims fractions and assumes UTC when there
 * is no offset. The text overloads first use readServerTime to tell a bare calendar day from an
 * instant, so a day is never shifted by a time zone. Every date pattern is forced to four-digit
 * years.
 */
#include "console/ui/formats.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::format {

namespace {

constexpr std::array<const char *, 5> ByteUnits = {"B", "KB", "MB", "GB", "TB"};

// `unit` indexes ByteUnits, and callers keep it below its five entries.
QString withUnit(const QString &number, std::size_t unit)
{
    return number + QLatin1Char(' ') + QLatin1String(ByteUnits[unit]);
}

QString shortDateFormat(const QLocale &locale)
{
    // Two-digit years are ambiguous in audit trails and archives; every date carries four.
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // "M/d/yy" becomes "M/d/yyyy"; a pattern that already has "yyyy" is left alone, because
    // replacing inside it would give eight y's.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

QString shortTimeFormat(const QLocale &locale)
{
    return locale.timeFormat(QLocale::ShortFormat);
}

/// A server time is either an instant or, for a text without a time of day, a calendar day.
struct ServerTime {
    QDateTime instant;
    QDate day;
};

ServerTime readServerTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Only a text exactly as long as "YYYY-MM-DD" is tried as a day; anything else goes to
    // parseServerTime, which is invalid for a text with no 'T'.
    if (trimmed.size() == 10) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            return {{}, day};
    }
    return {parseServerTime(trimmed), {}};
}

} // namespace

QString unknown()
{
    return QStringLiteral("—");
}

QString byteSize(double bytes)
{
    if (!std::isfinite(bytes) || bytes <= 0)
        return QStringLiteral("0 B");

    std::size_t unit = 0;
    double value = bytes;
    // Division stops at TB, so 2048 TB stays "2048 TB".
    while (value >= 1024 && unit + 1 < ByteUnits.size()) {
        value /= 1024;
        ++unit;
    }

    // The rounded figure decides how it is written: 9.96 KB reads "10 KB", not "10.0 KB", and
    // 1023.7 KB reads "1.0 MB", not "1024 KB".
    if (unit != 0 && value < 10) {
        const double tenths = std::round(value * 10) / 10;
        if (tenths < 10)
            return withUnit(QString::number(tenths, 'f', 1), unit);
    }
    const double whole = std::round(value);
    // The carry into the next unit happens only when there is one.
    if (whole >= 1024 && unit + 1 < ByteUnits.size())
        return withUnit(QStringLiteral("1.0"), unit + 1);
    return withUnit(QString::number(whole, 'f', 0), unit);
}

QString byteSize(std::optional<double> bytes)
{
    return byteSize(bytes.value_or(0));
}

QString duration(double seconds)
{
    if (!std::isfinite(seconds))
        return unknown();
    // About 31 million years: far beyond any real figure, and safe to hold in an integer.
    constexpr double Longest = 1e15;
    // Clamping before llround keeps the result inside qint64. For 3725.4 s the total is 3725: 1
    // hour, 125 % 3600 / 60 = 2 minutes, which gives "1h 2m" with the seconds dropped.
    const qint64 total = seconds <= 0 ? 0 : std::llround(std::min(seconds, Longest));
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 rest = total % 60;
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
    return QStringLiteral("%1s").arg(rest);
}

QString duration(std::optional<double> seconds)
{
    return seconds ? duration(*seconds) : unknown();
}

QString count(qint64 value, const QLocale &locale)
{
    return locale.toString(value);
}

std::optional<double> numberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    double number = 0;
    // A Bool gives nothing, so true is not counted as 1. A text is trimmed, so " 42 " reads 42,
    // and a non-numeric text leaves ok false.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return std::nullopt;
    case QMetaType::QString:
        number = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        // Types with no numeric meaning, lists for example, give nothing instead of a converted 0.
        if (!value.canConvert<double>())
            return std::nullopt;
        number = value.toDouble(&ok);
        break;
    }
    if (!ok)
        return std::nullopt;
    return number;
}

QString orUnknown(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return unknown();
    // NaN and infinity would otherwise be printed as text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        if (!std::isfinite(value.toDouble()))
            return unknown();
    }
    const QString text = value.toString();
    // Only a blank text becomes "—"; any other text is returned untrimmed.
    return text.trimmed().isEmpty() ? unknown() : text;
}

QDateTime parseServerTime(const QString &text)
{
    QString normalised = text.trimmed();
    // Without a 'T' there is no time of day, so a bare date or other text is invalid here.
    const qsizetype timeStart = normalised.indexOf(QLatin1Char('T'), 0, Qt::CaseInsensitive);
    if (timeStart < 0)
        return {};
    // The server writes up to seven fractional digits; milliseconds are all a screen needs.
    static const QRegularExpression extraDigits(QStringLiteral("(\\.\\d{3})\\d+"));
    // ".1234567" becomes ".123", the milliseconds Qt::ISODateWithMs reads.
    normalised.replace(extraDigits, QStringLiteral("\\1"));

    const QStringView timePart = QStringView(normalised).mid(timeStart + 1);
    // Only the part after 'T' is searched, so the hyphens of the date do not count as an offset
    // sign; "10:00:00-05:00" does.
    const bool hasOffset = timePart.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive) ||
                           timePart.contains(QLatin1Char('+')) || timePart.contains(QLatin1Char('-'));
    if (!hasOffset)
        normalised += QLatin1Char('Z');

    const QDateTime moment = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    return moment.isValid() ? moment : QDateTime();
}

QString dateTime(const QDateTime &moment, const QLocale &locale, const QTimeZone &zone)
{
    if (!moment.isValid())
        return unknown();
    // The instant is moved into `zone` before formatting, so one moment reads differently in
    // different zones.
    return locale.toString(moment.toTimeZone(zone),
                           shortDateFormat(locale) + QLatin1Char(' ') + shortTimeFormat(locale));
}

QString date(const QDateTime &moment, const QLocale &locale, const QTimeZone &zone)
{
    if (!moment.isValid())
        return unknown();
    return locale.toString(moment.toTimeZone(zone).date(), shortDateFormat(locale));
}

QString time(const QDateTime &moment, const QLocale &locale, const QTimeZone &zone)
{
    if (!moment.isValid())
        return unknown();
    return locale.toString(moment.toTimeZone(zone).time(), shortTimeFormat(locale));
}

QString dateTime(const QString &serverTime, const QLocale &locale, const QTimeZone &zone)
{
    const ServerTime read = readServerTime(serverTime);
    // A day is formatted as it stands, with no zone conversion, so it does not slip to the day
    // before west of UTC.
    if (read.day.isValid())
        return locale.toString(read.day, shortDateFormat(locale));
    return dateTime(read.instant, locale, zone);
}

QString date(const QString &serverTime, const QLocale &locale, const QTimeZone &zone)
{
    const ServerTime read = readServerTime(serverTime);
    if (read.day.isValid())
        return locale.toString(read.day, shortDateFormat(locale));
    return date(read.instant, locale, zone);
}

QString time(const QString &serverTime, const QLocale &locale, const QTimeZone &zone)
{
    // A calendar day has no time of day to show.
    return time(readServerTime(serverTime).instant, locale, zone);
}

} // namespace korvane::format
