#pragma once

#include <QList>
#include <QString>

#include <optional>

/// The console's vocabulary of agent connection states and screen-capture states, with the texts and
/// tones every view shows. Tones are names the theme maps to colours: "success" (green), "warning"
/// (amber), "neutral" (grey), "info" (blue), "danger" (red).
namespace korvane::workstations {

enum class WorkstationStatus {
    Connected,
    Connecting,
    Reconnecting,
    Offline,
    AgentStopped,
    UpdateRequired,
    Error
};

/// Maps the server's `status`; anything unknown (including "Offline" and the empty text) is offline.
WorkstationStatus statusFromServer(const QString &serverStatus);
/// "connected", "connecting", … as views and filters name them.
QString statusValue(WorkstationStatus status);
/// The reverse of `statusValue`; nothing for an unknown name.
std::optional<WorkstationStatus> statusFromValue(const QString &value);
QString statusLabel(WorkstationStatus status);
QString statusTone(WorkstationStatus status);
/// The badge's dot pulses while the agent is (re)connecting.
bool statusPulses(WorkstationStatus status);

/// The filter row's order after "All VMs".
const QList<WorkstationStatus> &filterOrder();

/// "Paused — screen locked", "Capture failed", "Starting…"; empty (nothing shown) otherwise.
QString captureStateLabel(const QString &captureState);

} // namespace korvane::workstations
