#pragma once

// A browser-grade (libwebrtc) answerer picks what it sends from the offer's codecs, not from its own
// answer: an agent that narrows its answer to H.264 (codec preferences) still sends VP8 if the offer
// listed VP8 first. webrtcbin keeps only the answer's payload types for what it receives and drops
// every other packet, so such a connection stood without ever showing a frame. A receiver may take
// whatever it offered to receive (libwebrtc does as an offerer), so the answer is completed with them
// before webrtcbin reads it.

#include <QString>

namespace korvane::rtc {

/// For every section the offer only receives in (`a=recvonly`) and the answer accepted (port not 0,
/// not inactive), appends the offer's payload types the answer left out to its format list, with
/// their `a=rtpmap`, `a=fmtp` and `a=rtcp-fb` lines (a retransmission payload only when the codec it
/// repairs is there too). The answer's own payload types keep their order, so they stay preferred.
/// Sections matched by position, as offer/answer requires; anything else is returned unchanged, line
/// endings included.
QString withOfferedReceiveCodecs(const QString &answer, const QString &offer);

} // namespace korvane::rtc
