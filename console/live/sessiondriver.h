#pragma once

#include "console/live/mediaconnection.h"
#include "console/live/streamsampler.h"
#include "console/live/viewingapi.h"

#include <QObject>
#include <QPointer>
#include <QVideoSink>

#include <functional>
#include <memory>

namespace korvane::live {

/// Stops a session on the server; finishes when the server has answered (failures are ignored).
using ServerStop = std::function<QCoro::Task<>()>;

/// The stop call for `sessionId` with `reason`, failures ignored.
ServerStop stopOnServer(QPointer<ApiClient> api, QString sessionId, QString reason);

/// One viewing session's media, the steps a grid tile and the stream window share: opening the
/// connection for a ticket, attaching the picture, sampling the statistics while connected, failing
/// once (the session stopped on the server before its signalling channel closes), the server's end of
/// the session, recovery requests, and the tear-down. What differs (where tickets come from, which
/// stop reason a tear-down sends, sound) stays with the owner.
class SessionDriver : public QObject {
    Q_OBJECT

public:
    explicit SessionDriver(QObject *parent = nullptr);
    ~SessionDriver() override;

    void setEnvironment(MediaEnvironment environment) { m_environment = std::move(environment); }
    MediaEnvironment &environment() { return m_environment; }
    void setVideoSink(QVideoSink *sink);
    QVideoSink *videoSink() const { return m_sink; }
    StreamSampler &sampler() { return m_sampler; }
    const StreamSampler &sampler() const { return m_sampler; }

    /// "idle", "connecting", "connected" or "failed".
    QString state() const { return m_state; }
    bool connected() const { return m_state == QLatin1String("connected"); }
    MediaConnection *connection() const { return m_connection.get(); }
    rtc::MediaStream *stream() const { return m_stream; }
    /// The capture-state label or the recovery banner while connected; empty otherwise.
    QString banner() const;

    /// The owner is asking for a ticket: `connecting` already, and a failure now stops nothing.
    void awaitTicket();
    /// Opens the ticket's media (`connecting`). `events` carries the chat and call handlers; the
    /// driver sets the rest. `failureStop` stops the session on the server when the media fails.
    void open(const StreamTicket &ticket, bool enableTalk, MediaCallbacks events, ServerStop failureStop);
    /// Once only per open: `failed`, the connection closed, the session stopped with `failureStop`
    /// and the signalling channel closed after that answer.
    void fail();
    /// Drops the media and returns to `idle`. With `stop`, the signalling channel closes only after the
    /// server answered it; without, at once.
    void tearDown(ServerStop stop = {});

Q_SIGNALS:
    void stateChanged();
    void statsChanged();
    void bannerChanged();
    /// Every delivery of the remote stream (a second track comes as the same stream again); the owner
    /// applies its sound rules. Sent before the state becomes `connected`.
    void streamArrived(korvane::rtc::MediaStream *stream);
    /// The open finished and `connection()` holds the connection.
    void connectionReady();
    /// The server ended the session: the media is closed and the state `idle`.
    void sessionEnded();
    /// The recovery policy asks for a new session.
    void reconnectWanted();

private:
    QCoro::Task<> run(StreamTicket ticket, bool enableTalk, MediaCallbacks callbacks, quint64 generation);
    void onStream(rtc::MediaStream *stream);
    void onServerEnded();
    void onAction(RecoveryAction action);
    void setState(const QString &state);
    static QCoro::Task<> stopThenClose(ServerStop stop, std::shared_ptr<MediaConnection> connection);

    MediaEnvironment m_environment;
    QPointer<QVideoSink> m_sink;
    QPointer<rtc::MediaStream> m_stream;
    std::unique_ptr<MediaConnection> m_connection;
    ServerStop m_failureStop;
    QString m_state = QStringLiteral("idle");
    quint64 m_generation = 0;
    bool m_failed = false;
    StreamSampler m_sampler;
};

} // namespace korvane::live
