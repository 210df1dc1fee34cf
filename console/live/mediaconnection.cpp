#include "console/live/mediaconnection.h"

#include "console/live/logging.h"

#include <QJsonDocument>

namespace korvane::live {

MediaEnvironment MediaEnvironment::forHub(MonitorHub *hub)
{
    MediaEnvironment environment;
    environment.createPeer = [](const rtc::PeerConnectionConfig &config) { return rtc::createPeerConnection(config); };
    QPointer<MonitorHub> guard(hub);
    environment.openSignalling = [guard](QString sessionId, QString token,
                                         SignallingHandlers handlers) -> QCoro::Task<Opened<SignallingChannel>> {
        if (!guard)
            co_return Opened<SignallingChannel>{nullptr, QStringLiteral("The monitor hub is not available.")};
        co_return co_await guard->openSignallingChannel(std::move(sessionId), std::move(token), std::move(handlers));
    };
    environment.openMicrophone = [](QString *error) { return rtc::openMicrophone(error); };
    environment.loopbackOnly = hub && hub->serverIsLoopback();
    // An administrator's own choice of STUN server for tickets that carry none; unset, none is used.
    environment.stunFallback = qEnvironmentVariable("KORVANETEAM_STUN_FALLBACK").trimmed();
    return environment;
}

QList<rtc::IceServer> iceServersOf(const QList<IceServerEntry> &entries, const QString &stunFallback, bool *fellBack)
{
    QList<rtc::IceServer> servers;
    for (const IceServerEntry &entry : entries) {
        if (entry.urls.isEmpty())
            continue;
        rtc::IceServer server{entry.urls, {}, {}};
        // Half a credential is no credential: the server is tried without one.
        if (entry.username && entry.credential) {
            server.username = *entry.username;
            server.credential = *entry.credential;
        }
        servers.append(server);
    }
    if (fellBack)
        *fellBack = servers.isEmpty();
    if (servers.isEmpty()) {
        qCWarning(lcLive).noquote()
            << "[viewing] The stream ticket carried no ICE servers; falling back to STUN only. Media will not "
               "flow if either end is behind symmetric NAT or CGNAT.";
        if (!stunFallback.isEmpty())
            servers.append(rtc::IceServer{stunFallback, {}, {}});
    }
    return servers;
}

QJsonObject normaliseCandidate(QJsonObject candidate)
{
    const QString text = candidate.value(QStringLiteral("candidate")).toString();
    if (!text.isEmpty() && !text.startsWith(QLatin1String("candidate:")))
        candidate.insert(QStringLiteral("candidate"), QStringLiteral("candidate:") + text);
    if (candidate.value(QStringLiteral("sdpMid")) == QJsonValue(QString()) &&
        candidate.value(QStringLiteral("sdpMLineIndex")).isDouble())
        candidate.remove(QStringLiteral("sdpMid"));
    return candidate;
}

MediaConnection::MediaConnection(std::unique_ptr<TimerClock> clock, QObject *parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : std::make_unique<SystemTimerClock>())
{
}

MediaConnection::~MediaConnection()
{
    close();
    stopTalk();
    stopSignalling();
}

void MediaConnection::close()
{
    m_closed = true;
    stopTimeout();
    if (m_peer)
        m_peer->close();
}

void MediaConnection::stopTimeout()
{
    m_timeoutArmed = false;
    m_clock->cancel();
}

void MediaConnection::stopSignalling()
{
    if (m_signalling)
        m_signalling->stop();
}

void MediaConnection::stopTalk()
{
    if (m_talk)
        m_talk->stop();
}

void MediaConnection::onState(const QString &state)
{
    if (m_closed)
        return;
    if (state == QLatin1String("connected")) {
        // Connected is not yet a picture (the agent may send a codec the answer left out, or nothing
        // at all): the timeout runs on until the first frame is decoded.
        m_connected = true;
    } else if (state == QLatin1String("failed") || state == QLatin1String("closed")) {
        stopTimeout();
        if (m_callbacks.onConnectionLost)
            m_callbacks.onConnectionLost();
    }
}

QCoro::Task<> MediaConnection::applyAnswer(QString sdp)
{
    QPointer<MediaConnection> self(this);
    // A refused answer is left to the connection timeout. (The description is built beforehand: g++ 12
    // destroys a braced temporary inside a co_await expression twice.)
    const rtc::SessionDescription answer{QStringLiteral("answer"), sdp};
    co_await m_peer->setRemoteDescription(answer);
    if (!self || m_closed)
        co_return;
    m_remoteSet = true;
    // In arrival order; one that cannot be added is skipped.
    while (!m_queued.isEmpty()) {
        const QJsonObject candidate = m_queued.takeFirst();
        co_await m_peer->addIceCandidate(candidate);
        if (!self || m_closed)
            co_return;
    }
}

QCoro::Task<> MediaConnection::addCandidate(QString candidateJson)
{
    const QJsonObject candidate = normaliseCandidate(QJsonDocument::fromJson(candidateJson.toUtf8()).object());
    if (!m_remoteSet || !m_queued.isEmpty()) {
        m_queued.append(candidate);
        co_return;
    }
    co_await m_peer->addIceCandidate(candidate);
}

QCoro::Task<MediaOpenResult> openMediaConnection(StreamTicket ticket, MediaCallbacks callbacks,
                                                 std::function<bool()> gaveUp, bool enableTalk,
                                                 MediaEnvironment environment)
{
    auto connection = std::unique_ptr<MediaConnection>(
        new MediaConnection(environment.makeTimerClock ? environment.makeTimerClock() : nullptr));
    QPointer<MediaConnection> conn(connection.get());
    connection->m_callbacks = callbacks;
    connection->m_gaveUp = gaveUp;

    rtc::PeerConnectionConfig config;
    config.iceServers = iceServersOf(ticket.iceServers, environment.stunFallback);
    config.loopbackOnly = environment.loopbackOnly;
    if (!environment.audioOutput.isEmpty())
        config.audioOutput = environment.audioOutput;
    connection->m_peer = environment.createPeer(config);
    if (!connection->m_peer)
        co_return MediaOpenResult{nullptr, QStringLiteral("The media engine is not available."), false};
    rtc::PeerConnection *peer = connection->m_peer.get();

    peer->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
    if (ticket.audioPermitted) {
        if (enableTalk) {
            rtc::RtpSender *sender = peer->addTransceiver(rtc::MediaKind::Audio, rtc::TransceiverDirection::SendRecv);
            if (sender)
                connection->m_talk = new TalkController(sender, environment.openMicrophone, connection.get());
        } else {
            peer->addTransceiver(rtc::MediaKind::Audio, rtc::TransceiverDirection::RecvOnly);
        }
    }
    if (ticket.remoteControlPermitted)
        connection->m_input = peer->createDataChannel(QStringLiteral("input"));

    QObject::connect(peer, &rtc::PeerConnection::remoteStream, connection.get(), [conn](rtc::MediaStream *stream) {
        if (conn && !conn->m_closed && conn->m_callbacks.onStream)
            conn->m_callbacks.onStream(stream);
    });
    QObject::connect(peer, &rtc::PeerConnection::firstVideoFrame, connection.get(), [conn] {
        if (!conn || conn->m_closed)
            return;
        conn->m_pictureArrived = true;
        conn->stopTimeout();
    });
    QObject::connect(peer, &rtc::PeerConnection::connectionStateChanged, connection.get(),
                     [conn](const QString &state) {
                         if (conn)
                             conn->onState(state);
                     });

    SignallingHandlers handlers;
    handlers.answer = [conn](const QString &sdp) {
        if (conn && !conn->m_closed)
            conn->applyAnswer(sdp);
    };
    handlers.iceCandidate = [conn](const QString &candidate) {
        if (conn && !conn->m_closed)
            conn->addCandidate(candidate);
    };
    handlers.sessionEnded = [conn] {
        if (!conn)
            return;
        conn->close();
        if (conn->m_callbacks.onSessionEnded)
            conn->m_callbacks.onSessionEnded();
    };
    handlers.reconnected = [conn] {
        if (conn && conn->m_callbacks.onReconnected)
            conn->m_callbacks.onReconnected();
    };
    handlers.reconnectFailed = [conn](const QString &error) {
        if (!conn)
            return;
        conn->close();
        if (conn->m_callbacks.onReconnectFailed)
            conn->m_callbacks.onReconnectFailed(error);
    };
    if (callbacks.onChatMessage)
        handlers.chatMessage = callbacks.onChatMessage;
    if (callbacks.onMicCallAccepted)
        handlers.micCallAccepted = callbacks.onMicCallAccepted;
    if (callbacks.onMicCallDeclined)
        handlers.micCallDeclined = callbacks.onMicCallDeclined;
    if (callbacks.onMicCallEnded)
        handlers.micCallEnded = callbacks.onMicCallEnded;
    if (callbacks.onMicCallMuteChanged)
        handlers.micCallMuteChanged = callbacks.onMicCallMuteChanged;

    Opened<SignallingChannel> opened =
        co_await environment.openSignalling(ticket.viewingSessionId, ticket.token, std::move(handlers));
    if (!opened.ok()) {
        connection->close();
        co_return MediaOpenResult{nullptr, opened.error, false};
    }
    connection->m_signalling = std::move(opened.value);

    const auto abandon = [&connection] {
        connection->stopTalk();
        connection->stopSignalling();
        connection->close();
        return MediaOpenResult{nullptr, QString(), true};
    };
    if (gaveUp && gaveUp())
        co_return abandon();

    SignallingChannel *signalling = connection->m_signalling.get();
    QObject::connect(peer, &rtc::PeerConnection::iceCandidate, connection.get(),
                     [signalling](const QJsonObject &candidate) {
                         if (candidate.isEmpty())
                             return; // the end of the list is not sent
                         signalling->sendIceCandidateToAgent(
                             QString::fromUtf8(QJsonDocument(candidate).toJson(QJsonDocument::Compact)));
                     });

    QString error;
    const std::optional<rtc::SessionDescription> offer = co_await peer->createOffer(&error);
    if (!offer) {
        MediaOpenResult result = abandon();
        result.abandoned = false;
        result.error = error.isEmpty() ? QStringLiteral("Could not create the offer.") : error;
        co_return result;
    }
    error = co_await peer->setLocalDescription(*offer);
    if (error.isEmpty() && gaveUp && gaveUp())
        co_return abandon();
    if (error.isEmpty()) {
        const HubResult sent = co_await signalling->sendOffer(offer->sdp);
        if (!sent.ok)
            error = sent.error.isEmpty() ? QStringLiteral("The offer could not be sent.") : sent.error;
    }
    if (error.isEmpty() && gaveUp && gaveUp())
        co_return abandon();
    if (!error.isEmpty()) {
        MediaOpenResult result = abandon();
        result.abandoned = false;
        result.error = error;
        co_return result;
    }

    const QString state = peer->connectionState();
    if (!connection->m_closed && !connection->m_pictureArrived && state != QLatin1String("failed") &&
        state != QLatin1String("closed")) {
        connection->m_timeoutArmed = true;
        connection->m_clock->arm(MediaConnection::ConnectTimeoutMs, [conn] {
            if (!conn)
                return;
            conn->m_timeoutArmed = false;
            if (conn->m_closed || conn->m_pictureArrived)
                return;
            if (conn->m_gaveUp && conn->m_gaveUp())
                return;
            if (conn->m_peer->connectionState() == QLatin1String("closed"))
                return;
            conn->close();
            if (conn->m_callbacks.onConnectionLost)
                conn->m_callbacks.onConnectionLost();
        });
    }
    co_return MediaOpenResult{std::move(connection), QString(), false};
}

} // namespace korvane::live
