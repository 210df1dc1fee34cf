#pragma once

#include "console/core/timerclock.h"
#include "console/live/talkcontroller.h"
#include "console/live/viewingapi.h"
#include "console/media-rtc/peerconnection.h"
#include "console/net/monitorhub.h"
#include "console/net/signallingchannel.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvane::live {

struct MediaOpenResult;

/// What the owner of a media connection hears. Only `onStream` and `onConnectionLost` are required.
struct MediaCallbacks {
    std::function<void(rtc::MediaStream *)> onStream;
    std::function<void()> onConnectionLost;
    std::function<void()> onSessionEnded;
    std::function<void()> onReconnected;
    std::function<void(const QString &error)> onReconnectFailed;
    // The stream window's chat and call events; tiles leave them empty.
    std::function<void(const QString &text)> onChatMessage;
    std::function<void()> onMicCallAccepted;
    std::function<void()> onMicCallDeclined;
    std::function<void()> onMicCallEnded;
    std::function<void(bool muted)> onMicCallMuteChanged;
};

/// The pieces a media connection is made of; the product's come from `forHub`, tests put in fakes.
struct MediaEnvironment {
    std::function<std::unique_ptr<rtc::PeerConnection>(const rtc::PeerConnectionConfig &)> createPeer;
    std::function<QCoro::Task<Opened<SignallingChannel>>(QString sessionId, QString token, SignallingHandlers)>
        openSignalling;
    MicrophoneOpener openMicrophone;
    /// The STUN server used when a ticket carries none: the KORVANETEAM_STUN_FALLBACK setting, empty by
    /// default (then none at all).
    QString stunFallback;
    /// Makes the clock that the connection timeout runs on; empty, the system's.
    std::function<std::unique_ptr<TimerClock>()> makeTimerClock;
    /// Media stays on 127.0.0.1 when the server itself is on this machine (the demo server).
    bool loopbackOnly = false;
    /// Where received sound goes (a GStreamer description); empty, the default output. Tiles, which
    /// always play muted, open no output at all.
    QString audioOutput;

    static MediaEnvironment forHub(MonitorHub *hub);
};

/// The ticket's ICE servers as the peer connection takes them (algorithm in the .cpp); `fellBack` is
/// set when none was usable and the warning was written.
QList<rtc::IceServer> iceServersOf(const QList<IceServerEntry> &entries, const QString &stunFallback,
                                   bool *fellBack = nullptr);
/// An agent's candidate made acceptable to the peer connection.
QJsonObject normaliseCandidate(QJsonObject candidate);

/// One open viewing session's media: the peer connection, its own signalling channel, the "input"
/// data channel when remote control is permitted and the talk controller when talk was asked for.
class MediaConnection : public QObject {
    Q_OBJECT

public:
    /// How long a connection may take from the offer to its first decoded frame before it counts as
    /// lost.
    static constexpr int ConnectTimeoutMs = 30000;

    ~MediaConnection() override;

    rtc::PeerConnection *peer() const { return m_peer.get(); }
    SignallingChannel *signalling() const { return m_signalling.get(); }
    rtc::DataChannel *input() const { return m_input; }
    TalkController *talk() const { return m_talk; }
    bool connected() const { return m_connected; }
    /// The first video frame has been decoded.
    bool pictureArrived() const { return m_pictureArrived; }
    bool closedHere() const { return m_closed; }
    bool timeoutRunning() const { return m_timeoutArmed; }
    /// Candidates from the agent waiting for its answer.
    int queuedCandidates() const { return int(m_queued.size()); }

    /// Closes the peer connection from this side: later state changes are ignored.
    void close();
    void stopSignalling();
    void stopTalk();

private:
    friend QCoro::Task<MediaOpenResult> openMediaConnection(StreamTicket, MediaCallbacks,
                                                                  std::function<bool()>, bool, MediaEnvironment);
    explicit MediaConnection(std::unique_ptr<TimerClock> clock, QObject *parent = nullptr);
    void stopTimeout();
    void onState(const QString &state);
    QCoro::Task<> applyAnswer(QString sdp);
    QCoro::Task<> addCandidate(QString candidateJson);

    std::unique_ptr<rtc::PeerConnection> m_peer;
    std::unique_ptr<SignallingChannel> m_signalling;
    QPointer<rtc::DataChannel> m_input;
    TalkController *m_talk = nullptr;
    MediaCallbacks m_callbacks;
    std::function<bool()> m_gaveUp;
    QList<QJsonObject> m_queued;
    bool m_remoteSet = false;
    bool m_connected = false;
    bool m_pictureArrived = false;
    bool m_closed = false;
    std::unique_ptr<TimerClock> m_clock;
    bool m_timeoutArmed = false;
};

struct MediaOpenResult {
    std::unique_ptr<MediaConnection> connection;
    QString error;
    /// The caller gave up half-way; nothing is left open.
    bool abandoned = false;
};

/// Opens the media connection for a ticket: peer connection, transceivers, data channel, signalling,
/// offer and the connection timeout. `gaveUp` is asked after each step that waits.
QCoro::Task<MediaOpenResult> openMediaConnection(StreamTicket ticket, MediaCallbacks callbacks,
                                                 std::function<bool()> gaveUp, bool enableTalk,
                                                 MediaEnvironment environment);

} // namespace korvane::live
