#pragma once

#include "console/media-rtc/peerconnection.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvane::live {

using MicrophoneOpener = std::function<QCoro::Task<std::shared_ptr<rtc::MicrophoneTrack>>(QString *error)>;

/// Talking through the workstation's speakers: puts the microphone on the audio sender while wanted.
/// Two quick presses open the microphone once; a stop during the microphone prompt releases the track
/// as soon as it arrives.
class TalkController : public QObject {
    Q_OBJECT

public:
    TalkController(rtc::RtpSender *sender, MicrophoneOpener openMicrophone, QObject *parent = nullptr);
    ~TalkController() override;

    bool wanted() const { return m_wanted; }
    bool active() const { return m_track != nullptr; }

    /// "" once the microphone is on the sender (or the start was called off), else the error text.
    QCoro::Task<QString> start();
    void stop();

Q_SIGNALS:
    void activeChanged();
    void attemptFinished(const QString &error);

private:
    QCoro::Task<QString> attempt();
    void release();

    rtc::RtpSender *m_sender;
    MicrophoneOpener m_openMicrophone;
    bool m_wanted = false;
    bool m_starting = false;
    std::shared_ptr<rtc::MicrophoneTrack> m_track;
};

} // namespace korvane::live
