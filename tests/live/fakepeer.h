/*
 * Test doubles for the rtc peer interfaces. FakePeerConnection records what the session code does
 * to it: transceivers, data channels, descriptions and candidates. Its setState, deliverFrame and
 * deliverStream methods let a test emit the connection's signals on demand. The stream,
 * microphone, sender and data channel classes are minimal implementations whose public fields a
 * test sets or reads. Setting the local description queues the candidate emissions for a later
 * event-loop turn, so the session code only sees candidates after that call has returned.
 */
#pragma once

// A peer connection that records what the session code does to it and lets a test drive its state,
// its remote tracks and its statistics. No media flows.

#include "console/media-rtc/peerconnection.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace korvane::test {

class FakeMediaStream : public rtc::MediaStream {
    Q_OBJECT
public:
    using rtc::MediaStream::MediaStream;
    // Video is always reported present; audio depends on the audio field.
    bool hasVideo() const override { return true; }
    /// The same stream handed over again, as a second track of it would be.
    void deliverAgain() { Q_EMIT static_cast<rtc::PeerConnection *>(parent())->remoteStream(this); }
    bool hasAudio() const override { return audio; }
    void setVideoSink(QVideoSink *s) override { sink = s; }
    void setAudioMuted(bool m) override { muted = m; }
    bool audioMuted() const override { return muted; }
    bool audioPlaybackBlocked() const override { return blocked; }
    /// An output that has become available since opens on the retry.
    bool retryAudioPlayback() override
    {
        // Counts every call and unblocks only when playback is blocked and an output is available.
        // With blocked true and outputAvailable false it returns false, and retries becomes 1.
        ++retries;
        if (blocked && outputAvailable)
            blocked = false;
        return !blocked;
    }
    bool audio = false;
    bool outputAvailable = false;
    int retries = 0;
    bool muted = false;
    bool blocked = false;
    QVideoSink *sink = nullptr;
};

class FakeMicrophone : public rtc::MicrophoneTrack {
public:
    bool isLive() const override { return live; }
    // Stopping only clears live.
    void stop() override { live = false; }
    bool live = true;
};

class FakeSender : public rtc::RtpSender {
public:
    // Records the new track and counts replacements, and always completes with an empty string.
    QCoro::Task<QString> replaceTrack(std::shared_ptr<rtc::MicrophoneTrack> t) override
    {
        current = t;
        ++replacements;
        co_return QString();
    }
    std::shared_ptr<rtc::MicrophoneTrack> track() const override { return current; }
    std::shared_ptr<rtc::MicrophoneTrack> current;
    int replacements = 0;
};

class FakeDataChannel : public rtc::DataChannel {
    Q_OBJECT
public:
    FakeDataChannel(QString label, QObject *parent) : rtc::DataChannel(parent), m_label(std::move(label)) {}
    QString label() const override { return m_label; }
    // Always "connecting", and both sends return false, so these channels never carry data.
    QString readyState() const override { return QStringLiteral("connecting"); }
    bool send(const QByteArray &) override { return false; }
    bool sendText(const QString &) override { return false; }

private:
    QString m_label;
};

class FakePeerConnection : public rtc::PeerConnection {
    Q_OBJECT
public:
    explicit FakePeerConnection(rtc::PeerConnectionConfig c) : config(std::move(c)) {}

    // Records a text such as "audio/sendrecv". Only an audio send-receive transceiver gets the
    // shared sender; every other kind returns null.
    rtc::RtpSender *addTransceiver(rtc::MediaKind kind, rtc::TransceiverDirection direction) override
    {
        const bool audio = kind == rtc::MediaKind::Audio;
        const bool sendRecv = direction == rtc::TransceiverDirection::SendRecv;
        transceivers << QStringLiteral("%1/%2").arg(audio ? "audio" : "video", sendRecv ? "sendrecv" : "recvonly");
        return audio && sendRecv ? &sender : nullptr;
    }
    rtc::DataChannel *createDataChannel(const QString &label) override
    {
        // Parented to the peer, so the channel is destroyed with it.
        auto *channel = new FakeDataChannel(label, this);
        channels << label;
        return channel;
    }
    QCoro::Task<std::optional<rtc::SessionDescription>> createOffer(QString *) override
    {
        // The offer is always the same fixed text. createAnswer yields nullopt, so any answering
        // path gets no description.
        co_return rtc::SessionDescription{QStringLiteral("offer"), QStringLiteral("v=0 fake-offer")};
    }
    QCoro::Task<std::optional<rtc::SessionDescription>> createAnswer(QString *) override { co_return std::nullopt; }
    QCoro::Task<QString> setLocalDescription(rtc::SessionDescription) override
    {
        localSet = true;
        // Candidates are gathered once the local description is set, then the end of the list.
        QPointer<FakePeerConnection> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            for (const QJsonObject &candidate : self->localCandidates)
                Q_EMIT self->iceCandidate(candidate);
            // An empty object marks the end of the candidate list.
            Q_EMIT self->iceCandidate(QJsonObject());
        });
        co_return QString();
    }
    QCoro::Task<QString> setRemoteDescription(rtc::SessionDescription d) override
    {
        remote = d;
        // The events list shows whether the answer was applied before or after candidates arrived.
        events << QStringLiteral("answer");
        co_return QString();
    }
    QCoro::Task<QString> addIceCandidate(QJsonObject candidate) override
    {
        added << candidate;
        events << candidate.value(QStringLiteral("candidate")).toString();
        co_return QString();
    }
    QCoro::Task<rtc::StatsReport> getStats() override
    {
        ++statsReads;
        const rtc::StatsReport report = stats; // co_return of a member would move it away
        co_return report;
    }
    QString connectionState() const override { return state; }
    void close() override
    {
        // Unlike setState, closing emits no connectionStateChanged signal.
        closed = true;
        state = QStringLiteral("closed");
    }

    void setState(const QString &s)
    {
        state = s;
        Q_EMIT connectionStateChanged(s);
    }
    /// The first decoded frame, as the real connection reports it.
    void deliverFrame() { Q_EMIT firstVideoFrame(); }
    FakeMediaStream *deliverStream()
    {
        // Parented to the peer: deliverAgain casts its parent to PeerConnection, so streams must
        // be made here.
        auto *stream = new FakeMediaStream(this);
        Q_EMIT remoteStream(stream);
        return stream;
    }

    rtc::PeerConnectionConfig config;
    QStringList transceivers;
    QStringList channels;
    QList<QJsonObject> localCandidates;
    QList<QJsonObject> added;
    QStringList events; // "answer" and the candidate texts, in the order applied
    std::optional<rtc::SessionDescription> remote;
    rtc::StatsReport stats;
    // Owned by the peer, so the pointer returned by addTransceiver stays valid as long as the peer
    // does.
    FakeSender sender;
    QString state = QStringLiteral("new");
    bool localSet = false;
    bool closed = false;
    int statsReads = 0;
};

} // namespace korvane::test
