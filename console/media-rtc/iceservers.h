#pragma once

// A ticket's ICE server URLs ("stun:host:port", "turn:host:port?transport=tcp", ...) in the form the
// media engine takes them: one STUN server and any number of TURN servers as URIs with credentials.

#include "console/media-rtc/peerconnection.h"

#include <QStringList>

namespace korvane::rtc {

struct IceTransportSettings
{
    QString stunServer;      // "stun://host:port", empty for none
    QStringList turnServers; // "turn://user:pass@host:port?transport=tcp", "turns://..."
    QStringList unused;      // the URLs that could not be used, for the log (no credentials in them)
};

IceTransportSettings iceTransportSettings(const QList<IceServer> &servers);

} // namespace korvane::rtc
