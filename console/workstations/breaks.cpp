/*
 * Models each workstation's break state and live-viewing presence as plain value types. A
 * BreakSummary is read from server JSON, then changed by withBreakEvent as BreakChanged events
 * arrive; the summary is passed in by value and a changed copy is returned. breakNoticeFor turns
 * the same events into notice title and body texts, formatting lengths with breakDurationText.
 * PresenceInfo carries the notification state and viewer count and derives liveMonitoringActive
 * from the state string. Every type exposes itself to QML through toVariant.
 */
#include "console/workstations/breaks.h"

#include "console/workstations/workstationrecord.h"

#include <cmath>

namespace korvane::workstations {

BreakSummary BreakSummary::fromJson(const QJsonObject &json)
{
    BreakSummary summary;
    summary.virtualMachineId = idOf(json, QStringLiteral("virtualMachineId"));
    summary.totalBreakSeconds = json.value(QStringLiteral("totalBreakSeconds")).toInteger();
    summary.breakCount = json.value(QStringLiteral("breakCount")).toInt();
    summary.onBreak = json.value(QStringLiteral("onBreak")).toBool();
    const QJsonValue started = json.value(QStringLiteral("activeBreakStartedUtc"));
    // A null or missing start leaves the optional empty rather than holding an empty string.
    if (started.isString())
        summary.activeBreakStartedUtc = started.toString();
    // Missing numeric and boolean keys read as 0 and false, matching the struct's defaults.
    summary.activeBreakPlannedSeconds = json.value(QStringLiteral("activeBreakPlannedSeconds")).toInteger();
    summary.activeBreakIsOverstay = json.value(QStringLiteral("activeBreakIsOverstay")).toBool();
    return summary;
}

QVariantMap BreakSummary::toVariant() const
{
    return {{QStringLiteral("virtualMachineId"), virtualMachineId},
            {QStringLiteral("totalBreakSeconds"), totalBreakSeconds},
            {QStringLiteral("breakCount"), breakCount},
            {QStringLiteral("onBreak"), onBreak},
            {QStringLiteral("activeBreakStartedUtc"),
             activeBreakStartedUtc ? QVariant(*activeBreakStartedUtc) : QVariant()},
            {QStringLiteral("activeBreakPlannedSeconds"), activeBreakPlannedSeconds},
            {QStringLiteral("activeBreakIsOverstay"), activeBreakIsOverstay}};
}

BreakSummary withBreakEvent(BreakSummary summary, const QJsonObject &event)
{
    const QString kind = event.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("Started")) {
        summary.onBreak = true;
        const QJsonValue started = event.value(QStringLiteral("startedUtc"));
        // Started replaces the start time and planned length and clears any overstay; a non-string
        // startedUtc empties the start.
        summary.activeBreakStartedUtc = started.isString() ? std::optional(started.toString()) : std::nullopt;
        summary.activeBreakPlannedSeconds = event.value(QStringLiteral("plannedDurationSeconds")).toInteger();
        summary.activeBreakIsOverstay = false;
    } else if (kind == QLatin1String("Overstay")) {
        // Overstay only sets the flags and keeps the start and planned length already held, so an
        // Overstay without an earlier Started leaves the start empty.
        summary.onBreak = true;
        summary.activeBreakIsOverstay = true;
    } else {
        // Ending clears the start and the overstay flag but keeps totalBreakSeconds, breakCount
        // and the planned length, which only fromJson changes.
        summary.onBreak = false;
        summary.activeBreakStartedUtc.reset();
        summary.activeBreakIsOverstay = false;
    }
    return summary;
}

QString breakDurationText(double seconds)
{
    // NaN, infinities, negative values and anything below 60 s all give "under 1 min".
    if (!std::isfinite(seconds) || seconds < 60)
        return QStringLiteral("under 1 min");
    // Rounds to the nearest minute, with halves rounded away from zero: 5370 s is 89.5 min, so 90
    // gives "1 h 30 min"; 3599 s rounds to 60 and gives "1 h".
    const long long minutes = std::llround(seconds / 60.0);
    const long long h = minutes / 60;
    const long long m = minutes % 60;
    if (h == 0)
        return QStringLiteral("%1 min").arg(m);
    if (m == 0)
        return QStringLiteral("%1 h").arg(h);
    return QStringLiteral("%1 h %2 min").arg(h).arg(m);
}

QVariantMap BreakNotice::toVariant() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
}

std::optional<BreakNotice> breakNoticeFor(const QJsonObject &event)
{
    const QString kind = event.value(QStringLiteral("kind")).toString();
    const QString who = event.value(QStringLiteral("who")).toString();
    // Computed for every kind; a missing key reads as 0 and so yields "under 1 min".
    const QString planned =
        breakDurationText(event.value(QStringLiteral("plannedDurationSeconds")).toDouble());
    if (kind == QLatin1String("Overstay")) {
        const QString elapsed = breakDurationText(event.value(QStringLiteral("elapsedSeconds")).toDouble());
        return BreakNotice{0, QStringLiteral("Break running over"),
                           QStringLiteral("%1 — on break %2 (planned %3)").arg(who, elapsed, planned)};
    }
    if (kind == QLatin1String("Started"))
        return BreakNotice{0, QStringLiteral("Break started"),
                           QStringLiteral("%1 started a %2 break").arg(who, planned)};
    // Any other kind, including "Ended" and an empty kind, raises nothing.
    return std::nullopt;
}

PresenceInfo PresenceInfo::fromJson(const QJsonObject &json)
{
    // A missing count reads as 0.
    return {json.value(QStringLiteral("notificationState")).toString(),
            json.value(QStringLiteral("activeViewerCount")).toInt()};
}

QVariantMap PresenceInfo::toVariant() const
{
    return {{QStringLiteral("notificationState"), notificationState},
            {QStringLiteral("activeViewerCount"), activeViewerCount},
            {QStringLiteral("liveMonitoringActive"), liveMonitoringActive()}};
}

} // namespace korvane::workstations
