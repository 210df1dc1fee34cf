#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <optional>

/// The display formats every screen shares, as pure functions. QML reaches them through the `Format`
/// singleton.
namespace korvane::format {

/// What a figure that is unknown or could not be measured shows.
QString unknown();

/// A byte size in B, KB, MB, GB or TB (steps of 1024): whole numbers from 10 up and for bytes, else one
/// decimal; "0 B" for zero, negative, missing and non-finite values. 1536 gives "1.5 KB", 10752 "11 KB".
QString byteSize(double bytes);
QString byteSize(std::optional<double> bytes);

/// A short duration: "{h}h {m}m" from one hour, "{m}m {s}s" from one minute, else "{s}s". Seconds are
/// rounded and negative values count as 0; a non-finite value is not a measurement and shows "—".
QString duration(double seconds);
QString duration(std::optional<double> seconds);

/// A count with the locale's digit grouping.
QString count(qint64 value, const QLocale &locale = QLocale());

/// The value's text, or "—" when it is absent, null, empty or not a number.
QString orUnknown(const QVariant &value);

template <typename T, typename Formatter>
QString orUnknown(const std::optional<T> &value, Formatter &&formatter)
{
    return value ? formatter(*value) : unknown();
}

/// Reads a time the server sent: ISO-8601 with or without fractional seconds; a text without an offset
/// is UTC, as everything the server sends is. Invalid for anything else.
QDateTime parseServerTime(const QString &text);

/// Local date and time, date only, and time only of a server time, in the locale's short forms (years
/// always with four digits); "—" for an empty or unreadable text. A text that carries only a date is a
/// calendar day, not an instant, and is shown as that day in every time zone.
QString dateTime(const QString &serverTime, const QLocale &locale = QLocale(),
                 const QTimeZone &zone = QTimeZone::systemTimeZone());
QString date(const QString &serverTime, const QLocale &locale = QLocale(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());
QString time(const QString &serverTime, const QLocale &locale = QLocale(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());

QString dateTime(const QDateTime &moment, const QLocale &locale = QLocale(),
                 const QTimeZone &zone = QTimeZone::systemTimeZone());
QString date(const QDateTime &moment, const QLocale &locale = QLocale(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());
QString time(const QDateTime &moment, const QLocale &locale = QLocale(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());

/// A number carried by a QVariant (numbers and numeric texts); nothing for anything else.
std::optional<double> numberOf(const QVariant &value);

} // namespace korvane::format
