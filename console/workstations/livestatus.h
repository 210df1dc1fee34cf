#pragma once

#include <QString>

namespace korvane::workstations {

/// The state of the store's hub subscription.
enum class LiveStatus { Connecting, Live, Reconnecting, Down };

/// "connecting", "live", "reconnecting", "down".
inline QString liveStatusName(LiveStatus status)
{
    switch (status) {
    case LiveStatus::Connecting:
        return QStringLiteral("connecting");
    case LiveStatus::Live:
        return QStringLiteral("live");
    case LiveStatus::Reconnecting:
        return QStringLiteral("reconnecting");
    case LiveStatus::Down:
        break;
    }
    return QStringLiteral("down");
}

} // namespace korvane::workstations
