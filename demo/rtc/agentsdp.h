#pragma once

// The few facts the agent reads from the console's offer.

#include <QList>
#include <QString>

namespace korvane::demo {

struct SdpSection
{
    QString kind;
    QString mid;
    QString iceUfrag;
};

QList<SdpSection> sdpSections(const QString &sdp);

struct OfferedCodecs
{
    int vp8Payload = -1;
    int vp9Payload = -1;
    int h264Payload = -1; // packetization-mode 1 preferred
    int opusPayload = -1;
};

OfferedCodecs offeredCodecs(const QString &sdp);

/// A dynamic payload type (96-127, highest first) that no media section of `sdp` lists; -1 if none.
int unusedPayloadType(const QString &sdp);

} // namespace korvane::demo
