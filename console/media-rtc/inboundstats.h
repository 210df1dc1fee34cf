#pragma once

// webrtcbin labels every received SSRC of a bundled transport with the first section's kind and
// codec, so the agent's sound would read as a second video stream. The kind, codec and mid of each
// received stream are worked out here from what was negotiated: the payload type of its packets (or
// the SSRC the remote description announces) and the sections of the two descriptions.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace korvane::rtc {

struct NegotiatedPayload
{
    int payloadType = -1;
    QString kind; // "audio" | "video"
    QString mid;
    QString encodingName; // "VP8", "opus", "rtx", ...
    int clockRate = 0;
    int channels = 0;
};

/// Every `a=rtpmap` of every audio and video section.
QList<NegotiatedPayload> negotiatedPayloads(const QString &sdp);
/// The sections' mids by the SSRCs the description announces (`a=ssrc:N ...`).
QHash<quint32, QString> announcedSsrcs(const QString &sdp);
/// The SSRCs that only repair another stream (the second of each `a=ssrc-group:FID`).
QSet<quint32> repairSsrcs(const QString &sdp);

struct ReceivedStreams
{
    QList<NegotiatedPayload> payloads;         // the remote description's first, then the local one's
    QHash<quint32, int> payloadTypeOfSsrc;     // read from the first packet of each received SSRC
    QHash<quint32, QString> midOfSsrc;         // from the remote description
    QSet<quint32> repairSsrcs;                 // from the remote description
};

/// Gives every "inbound-rtp" entry its `kind`, `mid` and a `codecId` naming a "codec" entry that is
/// added for it (`mimeType`, `payloadType`, `clockRate`). An entry whose stream cannot be placed
/// loses webrtcbin's guess of a kind rather than keep a wrong one. A retransmission (RTX) or FEC
/// stream is no stream of its own: its entry is dropped.
void labelInboundStreams(QList<QVariantMap> &entries, const ReceivedStreams &streams);

} // namespace korvane::rtc
