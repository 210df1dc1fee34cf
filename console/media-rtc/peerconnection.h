#pragma once

// A WebRTC peer connection with the shape of the standard API. The implementation runs on GStreamer,
// but no GStreamer type appears here, so view logic can be tested against a fake.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QVideoSink;

namespace korvane::rtc {

struct IceServer
{
    QString urls;       // "stun:host:port" or "turn:host:port?transport=udp"; several separated by spaces
    QString username;   // empty = none
    QString credential; // empty = none
};

struct SessionDescription
{
    QString type; // "offer" | "answer"
    QString sdp;
};

enum class MediaKind { Audio, Video };
enum class TransceiverDirection { RecvOnly, SendRecv };

// An open microphone with echo cancellation, noise suppression and gain control. stop() releases the
// device; a stopped track sends nothing.
class MicrophoneTrack
{
public:
    virtual ~MicrophoneTrack() = default;
    virtual bool isLive() const = 0;
    virtual void stop() = 0;
};

// The audio sender of a send-and-receive transceiver.
class RtpSender
{
public:
    virtual ~RtpSender() = default;
    // nullptr takes the track off (silence is sent). Returns "" on success, else the error text.
    virtual QCoro::Task<QString> replaceTrack(std::shared_ptr<MicrophoneTrack> track) = 0;
    virtual std::shared_ptr<MicrophoneTrack> track() const = 0;
};

// An ordered, reliable data channel.
class DataChannel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString label() const = 0;
    virtual QString readyState() const = 0; // "connecting" | "open" | "closing" | "closed"
    virtual bool send(const QByteArray &data) = 0;
    virtual bool sendText(const QString &text) = 0;

Q_SIGNALS:
    void opened();
    void closed();
    void message(const QByteArray &data, bool binary);
};

// The first stream of a remote track. Video frames are I420 QVideoFrames delivered on the UI thread.
class MediaStream : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    virtual void setVideoSink(QVideoSink *sink) = 0;
    virtual void setAudioMuted(bool muted) = 0;
    virtual bool audioMuted() const = 0;
    // True when the default audio output could not be opened (the view then offers "Click to unmute").
    virtual bool audioPlaybackBlocked() const = 0;
    // Tries again to open the audio output when it could not be opened; true when sound can play now.
    virtual bool retryAudioPlayback() { return !audioPlaybackBlocked(); }

Q_SIGNALS:
    void audioPlaybackBlockedChanged();
};

// Each entry has "type" ("inbound-rtp", "candidate-pair", "codec", "remote-candidate", ...), "id",
// "timestamp" (ms since the epoch) and the standard member names. A member that cannot be measured is
// left out.
struct StatsReport
{
    QList<QVariantMap> entries;
    /// Set when the statistics could not be read; the entries are then empty.
    QString error;
    bool ok() const { return error.isEmpty(); }
    QList<QVariantMap> ofType(const QString &type) const;
};

struct PeerConnectionConfig
{
    QList<IceServer> iceServers;
    // GStreamer description of the audio output; empty = the default output.
    QString audioOutput;
    // Gather ICE candidates on 127.0.0.1 only (a server on this machine, such as the demo server).
    // Without it, loopback is used only when no other interface is up (a private network namespace).
    bool loopbackOnly = false;
    // Offer transport-wide congestion control (the feedback a browser-grade sender needs to raise its
    // bit rate). Off only to measure what it brings.
    bool congestionFeedback = true;
};

class PeerConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Returns the sender for a send-and-receive audio transceiver, else nullptr. The sender lives as
    // long as the connection.
    virtual RtpSender *addTransceiver(MediaKind kind, TransceiverDirection direction) = 0;
    // Ordered and reliable; owned by the connection. Create it before the offer.
    virtual DataChannel *createDataChannel(const QString &label) = 0;

    virtual QCoro::Task<std::optional<SessionDescription>> createOffer(QString *error = nullptr) = 0;
    virtual QCoro::Task<std::optional<SessionDescription>> createAnswer(QString *error = nullptr) = 0;
    // "" on success, else the error text.
    virtual QCoro::Task<QString> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<QString> setRemoteDescription(SessionDescription description) = 0;
    // {candidate, sdpMid?, sdpMLineIndex?, usernameFragment?}; an empty candidate ends the remote list.
    virtual QCoro::Task<QString> addIceCandidate(QJsonObject candidateInit) = 0;
    virtual QCoro::Task<StatsReport> getStats() = 0;

    // "new", "connecting", "connected", "disconnected", "failed", "closed"
    virtual QString connectionState() const = 0;
    // Stops all media; no signal is emitted afterwards.
    virtual void close() = 0;

Q_SIGNALS:
    // The standard dictionary with sdpMid/usernameFragment filled from the SDP; {} ends the list.
    void iceCandidate(const QJsonObject &candidateInit);
    // "failed" or "closed" also when the peer went away without ICE noticing: a DTLS close alert,
    // the data channel closed by the peer, or nothing received for several seconds.
    void connectionStateChanged(const QString &state);
    // The first video frame was decoded (the connection delivers a picture, not only packets).
    void firstVideoFrame();
    // Once per remote track's first stream; owned by the connection.
    void remoteStream(korvane::rtc::MediaStream *stream);
};

/// Readies what every connection needs (the media framework, its plugins and the DTLS certificate,
/// whose key takes a noticeable moment to make) on a background thread, once per process, so the
/// first live view does not wait for it. Safe to call any number of times from the UI thread.
void prepareMediaInBackground();

std::unique_ptr<PeerConnection> createPeerConnection(const PeerConnectionConfig &config,
                                                     QObject *parent = nullptr);

// The microphone source is a setting (a GStreamer source description, "autoaudiosrc" by default);
// tests use "audiotestsrc".
void setMicrophoneSource(const QString &sourceDescription);
QString microphoneSource();
QCoro::Task<std::shared_ptr<MicrophoneTrack>> openMicrophone(QString *error = nullptr);

} // namespace korvane::rtc
