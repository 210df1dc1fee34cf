/*
 * Translates between the server's status strings, the console's WorkstationStatus enum and the
 * texts views show. statusFromServer reads the server's wording. statusValue and statusFromValue
 * convert to and from the lowercase names that views and filters use. statusLabel, statusTone and
 * statusPulses give a badge its text, colour tone and animation. The functions keep no state, and
 * statusFromValue depends on filterOrder listing every status so that each name converts back.
 */
#include "console/workstations/workstationstatus.h"

#include <QList>

#include <optional>

namespace korvane::workstations {

// The comparisons are exact and case-sensitive, so "online" or " Online" falls through to Offline.
// The server's "Online" becomes Connected rather than keeping its own word.
WorkstationStatus statusFromServer(const QString &serverStatus)
{
    if (serverStatus == QLatin1String("Online"))
        return WorkstationStatus::Connected;
    if (serverStatus == QLatin1String("Connecting"))
        return WorkstationStatus::Connecting;
    if (serverStatus == QLatin1String("Reconnecting"))
        return WorkstationStatus::Reconnecting;
    if (serverStatus == QLatin1String("AgentStopped"))
        return WorkstationStatus::AgentStopped;
    if (serverStatus == QLatin1String("UpdateRequired"))
        return WorkstationStatus::UpdateRequired;
    if (serverStatus == QLatin1String("Error"))
        return WorkstationStatus::Error;
    return WorkstationStatus::Offline;
}

QString statusValue(WorkstationStatus status)
{
    switch (status) {
    case WorkstationStatus::Connected:
        return QStringLiteral("connected");
    case WorkstationStatus::Connecting:
        return QStringLiteral("connecting");
    case WorkstationStatus::Reconnecting:
        return QStringLiteral("reconnecting");
    case WorkstationStatus::Offline:
        return QStringLiteral("offline");
    case WorkstationStatus::AgentStopped:
        return QStringLiteral("agentStopped");
    case WorkstationStatus::UpdateRequired:
        return QStringLiteral("updateRequired");
    // Error breaks out so that the return after the switch answers for it, and also for any value
    // outside the enum, such as a cast integer.
    case WorkstationStatus::Error:
        break;
    }
    return QStringLiteral("error");
}

const QList<WorkstationStatus> &filterOrder()
{
    // The list is built once, on the first call, and returned by reference. It holds all seven
    // statuses, which statusFromValue relies on to reverse every statusValue.
    static const QList<WorkstationStatus> order{
        WorkstationStatus::Connected, WorkstationStatus::Connecting,   WorkstationStatus::Reconnecting,
        WorkstationStatus::Offline,   WorkstationStatus::AgentStopped, WorkstationStatus::UpdateRequired,
        WorkstationStatus::Error};
    return order;
}

std::optional<WorkstationStatus> statusFromValue(const QString &value)
{
    // Scans the seven statuses and calls statusValue on each: "agentStopped" matches on the fifth,
    // while "Agent Stopped" or the empty text matches none and gives nullopt.
    for (WorkstationStatus status : filterOrder()) {
        if (statusValue(status) == value)
            return status;
    }
    return std::nullopt;
}

QString statusLabel(WorkstationStatus status)
{
    switch (status) {
    case WorkstationStatus::Connected:
        return QStringLiteral("Connected");
    case WorkstationStatus::Connecting:
        return QStringLiteral("Connecting");
    case WorkstationStatus::Reconnecting:
        return QStringLiteral("Reconnecting");
    case WorkstationStatus::Offline:
        return QStringLiteral("Offline");
    case WorkstationStatus::AgentStopped:
        return QStringLiteral("Agent Stopped");
    case WorkstationStatus::UpdateRequired:
        return QStringLiteral("Update Required");
    case WorkstationStatus::Error:
        break;
    }
    return QStringLiteral("Error");
}

QString statusTone(WorkstationStatus status)
{
    switch (status) {
    case WorkstationStatus::Connected:
        return QStringLiteral("success");
    case WorkstationStatus::Connecting:
    case WorkstationStatus::Reconnecting:
        return QStringLiteral("warning");
    case WorkstationStatus::AgentStopped:
        return QStringLiteral("neutral");
    case WorkstationStatus::UpdateRequired:
        return QStringLiteral("info");
    // Offline and Error share the red tone with any out-of-range value.
    case WorkstationStatus::Offline:
    case WorkstationStatus::Error:
        break;
    }
    return QStringLiteral("danger");
}

bool statusPulses(WorkstationStatus status)
{
    return status == WorkstationStatus::Connecting || status == WorkstationStatus::Reconnecting;
}

QString captureStateLabel(const QString &captureState)
{
    if (captureState == QLatin1String("PausedLocked"))
        return QStringLiteral("Paused — screen locked");
    if (captureState == QLatin1String("CaptureFailed"))
        return QStringLiteral("Capture failed");
    if (captureState == QLatin1String("Starting"))
        return QStringLiteral("Starting…");
    // Any other capture state gives an empty label, including the empty text that data() passes
    // for a missing state.
    return {};
}

} // namespace korvane::workstations
