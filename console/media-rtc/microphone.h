#pragma once

#include "console/media-rtc/peerconnection.h"

#include <QByteArray>

#include <functional>

namespace korvane::rtc {

// Capture format of every microphone track: 48 kHz mono signed 16-bit little-endian PCM.
constexpr int microphoneRate = 48000;

class PcmMicrophoneTrack : public MicrophoneTrack
{
public:
    // Listeners are called on the capture thread with processed PCM.
    using Listener = std::function<void(const QByteArray &pcm)>;
    virtual int addListener(Listener listener) = 0;
    virtual void removeListener(int id) = 0;
};

} // namespace korvane::rtc
