#pragma once

#include <QString>

namespace korvane::rtc {

// webrtcbin offers a retransmission (RTX) payload for the first video codec only, so a stream in any
// other codec could not be repaired after a loss. This adds an "rtx" payload (apt = the codec) for
// every video codec of an offer that lacks one, using payload numbers the SDP does not use yet.
QString withRetransmissionForEveryVideoCodec(const QString &sdp);

} // namespace korvane::rtc
