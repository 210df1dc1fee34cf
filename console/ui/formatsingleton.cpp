/*
 * Adapts the format functions for QML. Each method turns its QVariant argument into a number with
 * numberOf, or into a text with textOf, and forwards it with the default locale and the system
 * time zone. Undefined and null become nothing, which reads "0 B" for sizes and "—" for everything
 * else.
 */
#include "console/ui/formatsingleton.h"

#include "console/ui/formats.h"

#include <cmath>

namespace korvane {

namespace {

bool isDateTime(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime;
}

/// Only texts are read as server times; any other value is unreadable.
QString textOf(const QVariant &value)
{
    // A number or any other non-text gives an empty text, which the format functions show as "—".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

FormatSingleton::FormatSingleton(QObject *parent) : QObject(parent) {}

QString FormatSingleton::unknown() const
{
    return format::unknown();
}

QString FormatSingleton::byteSize(const QVariant &bytes) const
{
    return format::byteSize(format::numberOf(bytes));
}

QString FormatSingleton::duration(const QVariant &seconds) const
{
    return format::duration(format::numberOf(seconds));
}

QString FormatSingleton::count(const QVariant &value) const
{
    const std::optional<double> number = format::numberOf(value);
    // Beyond 2^53 a double no longer holds whole numbers exactly; no real count gets there.
    constexpr double Largest = 9007199254740992.0;
    // The check comes before llround, which has no defined result for values outside qint64.
    // "1234.6" becomes 1235, shown with the locale's grouping.
    if (!number || !std::isfinite(*number) || std::abs(*number) > Largest)
        return format::unknown();
    return format::count(std::llround(*number));
}

QString FormatSingleton::orUnknown(const QVariant &value) const
{
    return format::orUnknown(value);
}

QString FormatSingleton::dateTime(const QVariant &serverTime) const
{
    // A QML Date arrives as a QDateTime and is formatted directly as an instant.
    return isDateTime(serverTime) ? format::dateTime(serverTime.toDateTime())
                                  : format::dateTime(textOf(serverTime));
}

QString FormatSingleton::date(const QVariant &serverTime) const
{
    return isDateTime(serverTime) ? format::date(serverTime.toDateTime()) : format::date(textOf(serverTime));
}

QString FormatSingleton::time(const QVariant &serverTime) const
{
    return isDateTime(serverTime) ? format::time(serverTime.toDateTime()) : format::time(textOf(serverTime));
}

} // namespace korvane
