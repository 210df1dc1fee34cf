#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QVariantList>

/// How a security violation reads on screen, as pure functions of the server's record.
namespace korvane::security {

/// A tone the views colour by: "amber", "red", "green" or "grey".
struct Chip {
    QString text;
    QString tone;
    QString hint; // explanation shown on hover; may be empty
    bool operator==(const Chip &) const = default;
};

/// The type's label and colour; a type we do not know shows its raw name in grey.
Chip violationTypeChip(const QString &type);
/// The severity in capitals, or nothing (empty text) when it is missing, "Informational" or "Low".
Chip severityBadge(const QString &severity);

/// A server time for display: local date and time, or the text as it came when it cannot be read.
QString localDateTime(const QString &serverTime, const QLocale &locale = QLocale(),
                      const QTimeZone &zone = QTimeZone::systemTimeZone());

/// What is left of an auto-release: the text as it came when unreadable, "releasing…" when not in the
/// future, else the minutes left (rounded) as "{h}h {m}m" from an hour or "{m}m", then the local time.
QString remainingTime(const QString &autoClearUtc, const QDateTime &nowUtc, const QLocale &locale = QLocale(),
                      const QTimeZone &zone = QTimeZone::systemTimeZone());

bool isCleared(const QJsonObject &violation);

/// The marks after the type chip: severity, "by {policy}", LOCKED, LOCKOUT OFF, AUTO-RELEASE.
QList<Chip> violationMarks(const QJsonObject &violation, const QDateTime &nowUtc,
                           const QLocale &locale = QLocale(), const QTimeZone &zone = QTimeZone::systemTimeZone());

/// The employee name, else the Windows user, else "Unidentified user".
QString violationPerson(const QJsonObject &violation);

/// The line under the detail: local detection time, " · {windowsUser}", " · no snapshot".
QString detectionLine(const QJsonObject &violation, const QLocale &locale = QLocale(),
                      const QTimeZone &zone = QTimeZone::systemTimeZone());

/// The two banners over the outstanding violations; empty texts when their count is 0.
struct Banners {
    QString lockouts;
    QString lockoutOff;
};
Banners violationBanners(const QJsonArray &violations);

/// The auto-release choices: minutes and label, in order.
struct TimerPreset {
    int minutes;
    QString label;
};
const QList<TimerPreset> &timerPresets();
constexpr int DefaultTimerMinutes = 60;

} // namespace korvane::security
