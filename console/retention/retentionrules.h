#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvane::retention {

constexpr int MaxRetentionHours = 87600; // ten years

struct PeriodPreset {
    int hours;
    QString label;
};
/// 24 h … 90 days; "Custom…" follows them.
const QList<PeriodPreset> &periodPresets();

/// "48 hours", "3 days", "1 hour": hours up to 48 or not whole days, else days.
QString periodText(int hours);

/// The editor's period choice: a preset, or a custom number of hours or days.
struct PeriodChoice {
    int presetIndex = -1; // -1: custom
    double customNumber = 0;
    bool customDays = false;
};
/// The preset equal to the stored hours, else custom in days when whole days, else in hours.
PeriodChoice initialChoice(int storedHours);
/// The chosen period in hours, rounded to the nearest; nothing when it is not a finite number from 1 to
/// 87600 hours.
std::optional<int> chosenHours(const PeriodChoice &choice);

struct RetentionPolicyState {
    bool enabled = false;
    int hours = 0;
    bool isDefault = false;
    QDateTime updatedUtc;
};
struct RetentionRunState {
    QDateTime utc;
    qint64 removed = 0;
    qint64 bytes = 0;
};
struct RetentionKindState {
    RetentionPolicyState policy;
    qint64 count = 0;
    qint64 bytes = 0;
    std::optional<RetentionRunState> lastRun;
};
struct RetentionOverview {
    RetentionKindState recordings;
    RetentionKindState screenshots;
    int sweepIntervalMinutes = 0;
    qint64 pendingStorageDeletions = 0;
    qint64 pendingStorageBytes = 0;
    qint64 failingStorageDeletions = 0;
};
std::optional<RetentionOverview> retentionOverviewFrom(const QJsonObject &object);

struct RetentionImpact {
    qint64 eligibleCount = 0;
    qint64 eligibleBytes = 0;
    bool bytesEstimated = false;
};
/// The `impact` of a 409 answer; nothing when the body does not carry a readable one.
std::optional<RetentionImpact> retentionImpactFrom(const QByteArray &body);

/// "Using the default policy. Last cleanup … Cleanup runs every … stays on the server."
QString retentionStatusLine(const RetentionKindState &state, int sweepIntervalMinutes);
/// "Auto delete after 7 days · 1.2 GB" or "Auto delete off · …".
QString retentionBadgeText(const RetentionKindState &state);
/// The queued-removals line and whether it is a warning; empty when nothing is queued.
std::pair<QString, bool> pendingDeletionsLine(const RetentionOverview &overview);

} // namespace korvane::retention
