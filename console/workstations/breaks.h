#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace korvane::workstations {

/// Today's breaks of one workstation's employee. A workstation without a summary reads as the default.
struct BreakSummary {
    QString virtualMachineId;
    qint64 totalBreakSeconds = 0;
    int breakCount = 0;
    bool onBreak = false;
    std::optional<QString> activeBreakStartedUtc;
    qint64 activeBreakPlannedSeconds = 0;
    bool activeBreakIsOverstay = false;

    bool operator==(const BreakSummary &) const = default;
    static BreakSummary fromJson(const QJsonObject &json);
    QVariantMap toVariant() const;
};

/// Applies a `BreakChanged` event ("Started", "Overstay", anything else ends the break).
BreakSummary withBreakEvent(BreakSummary summary, const QJsonObject &event);

/// A break length in a notice: "under 1 min", else whole minutes as "{h} h {m} min", "{h} h" or
/// "{m} min".
QString breakDurationText(double seconds);

struct BreakNotice {
    int id = 0;
    QString title;
    QString body;
    QVariantMap toVariant() const;
};

/// The notice a `BreakChanged` event raises, or none ("Ended" raises none). The id is set by the store.
std::optional<BreakNotice> breakNoticeFor(const QJsonObject &event);

/// Who is watching a workstation live.
struct PresenceInfo {
    QString notificationState;
    int activeViewerCount = 0;
    bool liveMonitoringActive() const { return notificationState == QLatin1String("LiveMonitoringActive"); }
    static PresenceInfo fromJson(const QJsonObject &json);
    QVariantMap toVariant() const;
};

} // namespace korvane::workstations
