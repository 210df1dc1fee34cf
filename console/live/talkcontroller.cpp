/*
 * Puts a microphone track on an RTP sender while talking is wanted. start records the wish, then
 * either returns at once when a track is already held, waits for attemptFinished from a start
 * still under way, or runs attempt, which opens the microphone through the injected opener and
 * hands the track to the sender. Because attempt rechecks m_wanted after each await, a stop during
 * the prompt or the swap releases the track.
 */
#include "console/live/talkcontroller.h"

#include <QCoro/QCoroSignal>

namespace korvane::live {

TalkController::TalkController(rtc::RtpSender *sender, MicrophoneOpener openMicrophone, QObject *parent)
    : QObject(parent), m_sender(sender), m_openMicrophone(std::move(openMicrophone))
{
}

TalkController::~TalkController()
{
    // Stops the microphone itself; the sender is left as it is.
    if (m_track)
        m_track->stop();
}

QCoro::Task<QString> TalkController::start()
{
    m_wanted = true;
    if (m_track)
        co_return QString();
    if (m_starting) {
        // Join the start already under way instead of opening the microphone twice.
        QPointer<TalkController> self(this);
        const auto result = co_await qCoro(this, &TalkController::attemptFinished);
        // An empty result if this controller was destroyed while waiting.
        co_return self ? result : QString();
    }
    co_return co_await attempt();
}

QCoro::Task<QString> TalkController::attempt()
{
    QPointer<TalkController> self(this);
    m_starting = true;
    QString error;
    std::shared_ptr<rtc::MicrophoneTrack> track = co_await m_openMicrophone(&error);
    if (!self) {
        if (track)
            track->stop();
        co_return QString();
    }
    if (!track && error.isEmpty())
        error = tr("No microphone is available.");
    if (track && !m_wanted) {
        track->stop(); // stopped during the prompt
        track.reset();
    }
    if (track) {
        // Held and reported active before the swap, so a stop during replaceTrack releases it.
        m_track = track;
        Q_EMIT activeChanged();
        const QString replaced = co_await m_sender->replaceTrack(track);
        if (!self)
            co_return QString();
        if (!replaced.isEmpty())
            error = replaced;
        // Released when talking was called off during the swap or the sender refused the track.
        if (!m_wanted || !replaced.isEmpty())
            release();
    }
    m_starting = false;
    Q_EMIT attemptFinished(error);
    co_return error;
}

void TalkController::stop()
{
    m_wanted = false;
    release();
}

void TalkController::release()
{
    if (!m_track)
        return;
    std::shared_ptr<rtc::MicrophoneTrack> track = std::exchange(m_track, nullptr);
    // Taking it off may fail; the track is stopped either way so the microphone is released.
    [](rtc::RtpSender *sender) -> QCoro::Task<> { co_await sender->replaceTrack(nullptr); }(m_sender);
    track->stop();
    Q_EMIT activeChanged();
}

} // namespace korvane::live
