#pragma once

// webrtcbin announces no SSRC and no msid for what it sends, and a browser-grade peer that sees
// neither (and no MID header extension) cannot tell which section an incoming packet belongs to: it
// drops them all ("Failed to demux RTP packet"). The offer is completed here for each sent track.

#include <QString>

namespace korvane::rtc {

struct SentTrack
{
    QString kind = QStringLiteral("audio"); // the sections it is added to: sending ones of this kind
    quint32 ssrc = 0;
    QString cname;
    QString streamId;
    QString trackId;
};

/// Adds `a=msid` and `a=ssrc` (cname, msid) to every sending section of the track's kind that has no
/// `a=ssrc` of its own; everything else is left as it was, line endings included.
QString withSentTrack(const QString &sdp, const SentTrack &track);

} // namespace korvane::rtc
