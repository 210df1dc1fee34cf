#include "console/media-rtc/peerconnection.h"

namespace korvane::rtc {

// Skeleton so that users of the interface link; the GStreamer implementation replaces it.
std::unique_ptr<PeerConnection> createPeerConnection(const PeerConnectionConfig &, QObject *)
{
    return nullptr;
}

QCoro::Task<std::shared_ptr<MicrophoneTrack>> openMicrophone(QString *error)
{
    if (error)
        *error = QStringLiteral("Not available yet");
    co_return std::shared_ptr<MicrophoneTrack>();
}

} // namespace korvane::rtc
