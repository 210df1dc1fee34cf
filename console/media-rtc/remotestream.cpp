/*
 * Moves decoded frames from the decoder thread to the UI thread's video sink, and holds a remote
 * stream's audio state. deliver keeps only the newest frame and posts at most one pending
 * showLatest call at a time. showLatest takes that frame and clears the flag, so the next deliver
 * posts again. Mute changes are stored and passed on to the audio track's callback.
 */
#include "console/media-rtc/remotestream.h"

#include <QCoreApplication>

namespace korvane::rtc {

void VideoFeed::deliver(const QVideoFrame &frame)
{
    QMutexLocker lock(&m_mutex);
    m_latest = frame;
    // A showLatest call is already queued and will pick up this newer frame, so the frames in
    // between are never shown.
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = shared_from_this()] { self->showLatest(); }, Qt::QueuedConnection);
}

void VideoFeed::showLatest()
{
    QVideoFrame frame;
    {
        QMutexLocker lock(&m_mutex);
        frame = std::exchange(m_latest, QVideoFrame());
        m_posted = false;
    }
    if (sink && frame.isValid())
        sink->setVideoFrame(frame);
}

RemoteMediaStream::RemoteMediaStream(std::shared_ptr<VideoFeed> feed, QObject *parent)
    : MediaStream(parent)
    , m_feed(std::move(feed))
{
}

void RemoteMediaStream::setVideoSink(QVideoSink *sink)
{
    m_feed->sink = sink;
}

void RemoteMediaStream::setAudioMuted(bool muted)
{
    m_audioMuted = muted;
    if (m_applyMute)
        m_applyMute(muted);
}

void RemoteMediaStream::addAudioTrack(bool playbackBlocked, std::function<void(bool)> applyMute,
                                      std::function<bool()> reopenOutput)
{
    m_hasAudio = true;
    m_applyMute = std::move(applyMute);
    m_reopenOutput = std::move(reopenOutput);
    // Applies the mute state chosen before the track arrived, which is muted unless a view changed
    // it.
    if (m_applyMute)
        m_applyMute(m_audioMuted);
    setAudioPlaybackBlocked(playbackBlocked);
}

bool RemoteMediaStream::retryAudioPlayback()
{
    // Reopening is tried only while playback is blocked, and the flag clears only when reopening
    // reports success.
    if (m_audioBlocked && m_reopenOutput && m_reopenOutput())
        setAudioPlaybackBlocked(false);
    return !m_audioBlocked;
}

void RemoteMediaStream::setAudioPlaybackBlocked(bool blocked)
{
    // Emits only on a real change, so repeated reports of the same state send no signal.
    if (m_audioBlocked == blocked)
        return;
    m_audioBlocked = blocked;
    Q_EMIT audioPlaybackBlockedChanged();
}

} // namespace korvane::rtc
