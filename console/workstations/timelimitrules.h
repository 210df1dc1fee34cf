#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

/// Time limits as pure functions: the form's check and request, durations, and how a limit card reads.
namespace korvane::workstations {

/// The limit form's values as typed.
struct LimitForm {
    QString kind = QStringLiteral("Website"); // Website or App
    QString target;
    QString label;
    QString minutes = QStringLiteral("10");
    QString repeat = QStringLiteral("Daily"); // Daily or Once
};

/// What the form gives: the request body, or the message to show instead.
struct LimitRequest {
    QString error;
    QJsonObject body;
    bool ok() const { return error.isEmpty(); }
};

/// Checks the form; the body holds `enabled` true, `virtualMachineId` (null when empty: every computer),
/// `kind`, `target` and `label` trimmed (a blank label is null), `allowanceMinutes` and `repeat`.
LimitRequest limitRequestOf(const LimitForm &form, const QString &virtualMachineId);

/// The form filled from a rule (what "change" starts from).
LimitForm limitFormOf(const QJsonObject &rule);

/// "{s} s" under a minute, "{m} min" under an hour, else "{h} h {m} min" or "{h} h"; whole seconds,
/// never below 0, minutes and hours rounded down.
QString limitDuration(double seconds);

/// "{label} ({target})", or the target alone without a label.
QString limitName(const QJsonObject &rule);

/// Share of the allowance used, 0–100 (100 when the allowance is 0).
double usedPercent(double secondsUsed, double allowanceSeconds);

/// "neutral" for a rule that is off, "danger" when used up, "warning" from 80 % used, else "info".
QString limitTone(bool enabled, bool exhausted, double percent);

/// "resets Thu 0:00": the short weekday, hour and two-digit minute of the period's end, in `zone`.
QString resetsText(const QString &periodEndsUtc, const QTimeZone &zone = QTimeZone::systemTimeZone());

/// One preset target: its chip's label and the target it sets.
struct LimitPreset {
    QString label;
    QString target;
};
const QList<LimitPreset> &limitPresets(const QString &kind);

} // namespace korvane::workstations
