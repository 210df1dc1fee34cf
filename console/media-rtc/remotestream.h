#pragma once

#include "console/media-rtc/peerconnection.h"

#include <QMutex>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <functional>
#include <memory>

namespace korvane::rtc {

// Decoded video handed from the decoder thread to the UI thread. Only the newest frame is kept: a
// frame that is superseded before the UI thread gets to it is not worth showing.
struct VideoFeed : std::enable_shared_from_this<VideoFeed>
{
    std::atomic<quint64> framesDecoded = 0;
    std::atomic<int> frameWidth = 0;
    std::atomic<int> frameHeight = 0;

    // Decoder thread.
    void deliver(const QVideoFrame &frame);

    // UI thread only.
    QPointer<QVideoSink> sink;

private:
    QMutex m_mutex;
    QVideoFrame m_latest;
    bool m_posted = false;
    void showLatest();
};

class RemoteMediaStream : public MediaStream
{
    Q_OBJECT
public:
    explicit RemoteMediaStream(std::shared_ptr<VideoFeed> feed, QObject *parent = nullptr);

    bool hasVideo() const override { return m_hasVideo; }
    bool hasAudio() const override { return m_hasAudio; }
    void setVideoSink(QVideoSink *sink) override;
    void setAudioMuted(bool muted) override;
    bool audioMuted() const override { return m_audioMuted; }
    bool audioPlaybackBlocked() const override { return m_audioBlocked; }
    bool retryAudioPlayback() override;

    void addVideoTrack() { m_hasVideo = true; }
    // `reopenOutput` tries to open a real output in place of the one that failed; true on success.
    void addAudioTrack(bool playbackBlocked, std::function<void(bool)> applyMute,
                       std::function<bool()> reopenOutput = {});
    void setAudioPlaybackBlocked(bool blocked);

private:
    std::shared_ptr<VideoFeed> m_feed;
    std::function<void(bool)> m_applyMute;
    std::function<bool()> m_reopenOutput;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    // Sound starts muted: a view that wants it unmutes once the track is there, and a muted view
    // (a grid tile) never plays a blip of it.
    bool m_audioMuted = true;
    bool m_audioBlocked = false;
};

} // namespace korvane::rtc
