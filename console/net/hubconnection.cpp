/*
 * Keeps a real-time hub connection. start first negotiates over HTTP, then tries the allowed
 * transports in PreferredOrder, opens one, sends the handshake and waits for its reply before the
 * state becomes Connected. Incoming bytes collect in m_buffer through onReceived: first they
 * complete the handshake, then they are decoded and dispatched to handlers registered with on, or
 * they complete invoke calls kept in m_pending by invocation id. Timers send keep-alive pings,
 * report the connection lost when the hub falls silent, limit the handshake and pace reconnects. A
 * lost connection fails pending calls and either runs reconnectLoop through the configured delays
 * or closes. Suspended coroutines are woken by Waker and PendingCall signals, and on resume each
 * one checks a QPointer and m_state.
 */
#include "console/net/hubconnection.h"

#include "console/net/logging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

namespace korvane {

/// One invocation waiting for its completion.
class HubConnection::PendingCall : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Lets invoke skip waiting when the completion arrived before it could start waiting.
    bool done = false;
    HubResult result;
    void finish(HubResult r)
    {
        done = true;
        result = std::move(r);
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

/// Wakes one suspended coroutine with a text.
class HubConnection::Waker : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired(const QString &text);
};

// A non-empty error means the token and the transport list are not to be used.
struct HubConnection::Negotiation {
    QString error;
    QString connectionToken;
    QList<HubTransportKind> transports;
};

namespace {

const QString NotConnected = QStringLiteral("The hub connection is not connected.");
const QString Stopped = QStringLiteral("The hub connection was stopped.");
const QString Lost = QStringLiteral("The hub connection was lost.");

// The order in which transports are tried; earlier entries are preferred.
const HubTransportKind PreferredOrder[] = {HubTransportKind::WebSockets, HubTransportKind::ServerSentEvents,
                                           HubTransportKind::LongPolling};

QString shown(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

} // namespace

// Every interval goes through timings.scaled. network may be null, and negotiate checks for that.
HubConnection::HubConnection(HubConnectionOptions options, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(network)
{
    // A repeating timer; setState starts it only in Connected and stops it in every other state.
    m_keepAlive.setInterval(m_options.timings.scaled(m_options.timings.keepAliveMs));
    connect(&m_keepAlive, &QTimer::timeout, this, [this] { sendMessage(hub::Message::ping()); });

    m_serverTimeout.setSingleShot(true);
    m_serverTimeout.setInterval(m_options.timings.scaled(m_options.timings.serverTimeoutMs));
    // The message gives the configured (unscaled) value.
    connect(&m_serverTimeout, &QTimer::timeout, this, [this] {
        connectionLost(
            QStringLiteral("The hub sent nothing for %1 ms.").arg(m_options.timings.serverTimeoutMs));
    });

    m_handshakeTimeout.setSingleShot(true);
    m_handshakeTimeout.setInterval(m_options.timings.scaled(m_options.timings.handshakeTimeoutMs));
    connect(&m_handshakeTimeout, &QTimer::timeout, this,
            [this] { finishHandshake(QStringLiteral("The hub did not answer the handshake.")); });

    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &HubConnection::wakeRetry);
}

HubConnection::~HubConnection()
{
    // Wake every coroutine still waiting on this connection; each resumes later, finds it gone and
    // returns.
    m_state = State::Disconnected;
    discardTransport();
    failPending(Stopped);
    // Both calls do nothing when no coroutine is waiting.
    wakeRetry();
    finishHandshake(Stopped);
}

// The waker pointer is cleared before emitting, so a later timeout or close cannot wake the same
// coroutine twice. An empty text means the handshake succeeded.
void HubConnection::finishHandshake(const QString &error)
{
    m_handshakeTimeout.stop();
    if (Waker *waker = m_handshakeWaker) {
        m_handshakeWaker = nullptr;
        Q_EMIT waker->fired(error);
    }
}

// Uses the same clear-then-emit pattern. Called both from the retry timer and from closeWith or
// the destructor to end the wait early.
void HubConnection::wakeRetry()
{
    m_retryTimer.stop();
    if (Waker *waker = m_retryWaker) {
        m_retryWaker = nullptr;
        Q_EMIT waker->fired(QString());
    }
}

// Events are stored lowercased, and dispatch lowercases the target, so names match regardless of
// case.
void HubConnection::on(const QString &event, std::function<void(const QJsonArray &)> handler)
{
    m_handlers.insert(event.toLower(), std::move(handler));
}

QCoro::Task<HubResult> HubConnection::start()
{
    if (m_state != State::Disconnected)
        co_return HubResult::failure(QStringLiteral("The hub connection is already started."));
    QPointer<HubConnection> self(this);
    setState(State::Connecting);
    HubResult result = co_await connectOnce();
    if (!self)
        co_return HubResult::failure(Stopped);
    // Set when stop or closeWith ran while the attempt was pending; the attempt then reports
    // Stopped.
    if (m_state != State::Connecting)
        co_return HubResult::failure(Stopped);
    if (!result.ok) {
        setState(State::Disconnected);
        co_return result;
    }
    setState(State::Connected);
    co_return result;
}

QCoro::Task<HubResult> HubConnection::connectOnce()
{
    QPointer<HubConnection> self(this);
    // The token is read once per attempt and used both for negotiation and for opening the
    // transport.
    const QString token = m_options.accessToken ? m_options.accessToken() : QString();
    std::optional<Negotiation> negotiation;
    QString lastError = QStringLiteral("The hub offers no transport this client can use.");
    for (HubTransportKind kind : PreferredOrder) {
        if (!m_options.transports.testFlag(kind))
            continue;
        // Negotiation happens only when an allowed transport is left to try, and it is repeated
        // after each failed transport.
        if (!negotiation) {
            negotiation = co_await negotiate(token);
            if (!self || m_state == State::Disconnected)
                co_return HubResult::failure(Stopped);
            if (!negotiation->error.isEmpty())
                co_return HubResult::failure(negotiation->error);
        }
        // Example: options allow WebSockets and LongPolling, and the server offers
        // ServerSentEvents and LongPolling. WebSockets is negotiated and skipped, ServerSentEvents
        // is skipped by the flag, and LongPolling is opened.
        if (!negotiation->transports.contains(kind))
            continue;
        const QString connectionToken = negotiation->connectionToken;
        HubResult result = co_await connectWith(kind, connectionToken, token);
        if (!self || m_state == State::Disconnected)
            co_return HubResult::failure(Stopped);
        if (result.ok)
            co_return result;
        qCInfo(lcNet) << "hub transport" << transportName(kind) << "failed:" << result.error;
        lastError = result.error;
        negotiation.reset(); // the connection token is spent; the next transport negotiates afresh
    }
    // The last transport's error, or the "no transport" text when no transport was tried.
    co_return HubResult::failure(lastError);
}

QCoro::Task<HubConnection::Negotiation> HubConnection::negotiate(QString token)
{
    QPointer<HubConnection> self(this);
    Negotiation negotiation;
    if (!m_network) {
        negotiation.error = Stopped;
        co_return negotiation;
    }
    QUrl url = m_options.url;
    // Appends to the hub's own path and replaces any query the URL had.
    url.setPath(url.path() + QStringLiteral("/negotiate"));
    url.setQuery(QStringLiteral("negotiateVersion=1"));
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    request.setTransferTimeout(m_options.timings.scaled(m_options.timings.handshakeTimeoutMs));
    QNetworkReply *reply = m_network->post(request, QByteArray());
    co_await reply;
    reply->deleteLater();
    if (!self) {
        negotiation.error = Stopped;
        co_return negotiation;
    }

    // A missing status attribute reads as 0, which is handled below as an unreachable hub.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    qCDebug(lcNet) << "hub negotiate" << shown(url) << status;
    const QNetworkReply::NetworkError transferError = reply->error();
    if (status == 0 || (transferError > QNetworkReply::NoError &&
                        transferError < QNetworkReply::ProxyConnectionRefusedError)) {
        negotiation.error = QStringLiteral("Could not reach the hub: %1").arg(reply->errorString());
        co_return negotiation;
    }
    if (status == 401 || status == 403) {
        negotiation.error = QStringLiteral("The hub refused the access token (status %1).").arg(status);
        co_return negotiation;
    }
    if (status != 200) {
        negotiation.error = QStringLiteral("The hub negotiation failed with status %1.").arg(status);
        co_return negotiation;
    }
    // The size is checked before parsing, so an oversized answer is never parsed.
    if (body.size() > m_options.maxRecordSize) {
        negotiation.error = QStringLiteral("The hub negotiation answer is too large.");
        co_return negotiation;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        negotiation.error = QStringLiteral("The hub negotiation answer is not a JSON object.");
        co_return negotiation;
    }
    const QJsonObject answer = document.object();
    if (answer.value(QLatin1String("error")).isString()) {
        negotiation.error = answer.value(QLatin1String("error")).toString();
        co_return negotiation;
    }
    QJsonValue id = answer.value(QLatin1String("connectionToken"));
    if (!id.isString())
        id = answer.value(QLatin1String("connectionId")); // servers that only speak version 0
    if (!id.isString() || id.toString().isEmpty()) {
        negotiation.error = QStringLiteral("The hub negotiation answer has no connection token.");
        co_return negotiation;
    }
    negotiation.connectionToken = id.toString();
    // Keeps only offers with a Text format whose name matches a known transport; anything else is
    // ignored.
    for (const QJsonValue &offer : answer.value(QLatin1String("availableTransports")).toArray()) {
        const QString name = offer.toObject().value(QLatin1String("transport")).toString();
        const bool text = offer.toObject()
                              .value(QLatin1String("transferFormats"))
                              .toArray()
                              .contains(QStringLiteral("Text"));
        for (HubTransportKind kind : PreferredOrder) {
            if (text && name == transportName(kind))
                negotiation.transports.append(kind);
        }
    }
    co_return negotiation;
}

QCoro::Task<HubResult> HubConnection::connectWith(HubTransportKind kind, QString connectionToken,
                                                  QString token)
{
    QPointer<HubConnection> self(this);
    // Any earlier transport is dropped, and the buffer and handshake flag are reset, so the new
    // stream starts by expecting the handshake reply.
    discardTransport();
    m_buffer.clear();
    m_handshakeDone = false;

    HubTransport *transport = HubTransport::create(kind, m_network, m_options.maxRecordSize, this);
    m_transport = transport;
    connect(transport, &HubTransport::received, this, &HubConnection::onReceived);
    connect(transport, &HubTransport::closed, this, &HubConnection::connectionLost);

    QUrl url = m_options.url;
    QUrlQuery query;
    // The connection token is percent-encoded into the `id` item, replacing any query on the URL.
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(connectionToken)));
    url.setQuery(query);
    qCDebug(lcNet) << "hub opening" << transportName(kind) << shown(url);
    transport->open(url, token);
    const QString openError = co_await qCoro(transport, &HubTransport::openFinished);
    if (!self)
        co_return HubResult::failure(Stopped);
    // The transport changed while this coroutine waited, meaning stop or a newer attempt replaced
    // it; the attempt then fails as Stopped.
    if (!openError.isEmpty() || m_transport != transport) {
        if (m_transport == transport)
            discardTransport();
        co_return HubResult::failure(openError.isEmpty() ? Stopped : openError);
    }

    // The handshake timeout, a received reply, a loss or a close can each end this wait through
    // finishHandshake.
    auto *waker = new Waker;
    m_handshakeWaker = waker;
    m_handshakeTimeout.start();
    transport->send(hub::handshakeRequest());
    const QString handshakeError = co_await qCoro(waker, &Waker::fired);
    waker->deleteLater();
    if (!self)
        co_return HubResult::failure(Stopped);
    if (!handshakeError.isEmpty() || m_transport != transport) {
        if (m_transport == transport)
            discardTransport();
        co_return HubResult::failure(handshakeError.isEmpty() ? Stopped : handshakeError);
    }
    // Recorded only on success; discardTransport resets it.
    m_transportKind = kind;
    qCInfo(lcNet) << "hub connected over" << transportName(kind);
    co_return HubResult::success();
}

void HubConnection::setState(State state)
{
    // Emits only on a real change. Connected starts both timers, and any other state stops them.
    if (m_state == state)
        return;
    m_state = state;
    if (state == State::Connected) {
        m_keepAlive.start();
        m_serverTimeout.start();
    } else {
        m_keepAlive.stop();
        m_serverTimeout.stop();
    }
    Q_EMIT stateChanged(state);
}

void HubConnection::onReceived(const QByteArray &data)
{
    // Any incoming bytes restart the silence timer, but only while Connected.
    if (m_state == State::Connected)
        m_serverTimeout.start();
    m_buffer.append(data);
    if (!m_handshakeDone) {
        const auto handshake = hub::parseHandshakeResponse(m_buffer, m_options.maxRecordSize);
        if (!handshake.error.isEmpty()) {
            finishHandshake(handshake.error);
            return;
        }
        // An incomplete handshake waits for more bytes. Bytes after the reply in the same chunk
        // stay in the buffer and are decoded below.
        if (!handshake.complete)
            return;
        m_buffer.remove(0, handshake.consumed);
        m_handshakeDone = true;
        finishHandshake(QString());
    }
    processMessages();
}

void HubConnection::processMessages()
{
    QPointer<HubConnection> self(this);
    const QPointer<HubTransport> transport = m_transport;
    // A shared copy: a handler may restart the connection, which replaces the buffer under us.
    const QByteArray pending = m_buffer;
    bool stillHere = true;
    const hub::DecodeResult decoded =
        hub::decode(pending, m_options.maxRecordSize, [&](hub::Message &&message) {
            dispatch(message);
            // A handler may stop the connection, or a message may end it.
            stillHere = self && transport && m_transport == transport;
            return stillHere;
        });
    // The buffer is left alone because it may now belong to a new connection.
    if (!stillHere)
        return;
    // Only whole messages are removed; a partial one stays for the next chunk.
    m_buffer.remove(0, decoded.consumed);
    if (!decoded.ok()) {
        qCWarning(lcNet) << "hub protocol error:" << decoded.error;
        connectionLost(decoded.error);
    }
}

void HubConnection::dispatch(const hub::Message &message)
{
    switch (message.type) {
    case hub::MessageType::Invocation: {
        // A target with no handler is ignored, but a failed completion is still sent when the hub
        // asked for a result.
        const auto handler = m_handlers.value(message.target.toLower());
        if (handler)
            handler(message.arguments);
        // This client never returns results to the server; say so rather than leave it waiting.
        if (!message.invocationId.isEmpty() && m_transport)
            sendMessage(hub::Message::failedCompletion(message.invocationId,
                                                       QStringLiteral("Client didn't provide a result.")));
        break;
    }
    case hub::MessageType::Completion: {
        // take removes the entry, so a second completion with the same id finds nothing and is
        // ignored.
        QPointer<PendingCall> call = m_pending.take(message.invocationId);
        if (!call)
            break;
        call->finish(message.error ? HubResult::failure(*message.error) : HubResult::success(message.result));
        break;
    }
    case hub::MessageType::Close: {
        const QString error = message.error
                                  ? QStringLiteral("The hub closed the connection: %1").arg(*message.error)
                                  : QString();
        // Only a close that allows reconnecting goes through the reconnect path; any other close
        // ends the connection for good.
        if (message.allowReconnect)
            connectionLost(error.isEmpty() ? Lost : error);
        else
            closeWith(error);
        break;
    }
    default:
        break;
    }
}

void HubConnection::connectionLost(const QString &error)
{
    // During the handshake, a loss only ends the handshake wait; connectWith then discards the
    // transport.
    if (m_handshakeWaker) {
        finishHandshake(
            error.isEmpty() ? QStringLiteral("The hub closed the connection during the handshake.") : error);
        return;
    }
    if (m_state != State::Connected) {
        // Lost between the handshake and the end of the attempt: the attempt finds the transport gone.
        discardTransport();
        return;
    }
    const QString reason = error.isEmpty() ? Lost : error;
    qCInfo(lcNet) << "hub connection lost:" << reason;
    discardTransport();
    failPending(reason);
    // Reconnects only when it is enabled and at least one delay is configured. The loop runs on
    // its own without being awaited.
    if (m_options.automaticReconnect && !m_options.timings.reconnectDelaysMs.isEmpty())
        reconnectLoop(reason);
    else
        closeWith(reason);
}

// Example: delays {0, 2000, 10000} give up to three attempts, each after its scaled delay. If all
// three fail, the connection closes with the last attempt's error.
QCoro::Task<> HubConnection::reconnectLoop(QString error)
{
    QPointer<HubConnection> self(this);
    setState(State::Reconnecting);
    Q_EMIT reconnecting(error);
    // A slot connected to reconnecting may have stopped the connection.
    if (!self || m_state != State::Reconnecting)
        co_return;
    QString lastError = error;
    const QList<int> delays = m_options.timings.reconnectDelaysMs;
    for (qsizetype attempt = 0; attempt < delays.size(); ++attempt) {
        // The attempt number counts from 1, and the delay is reported unscaled.
        Q_EMIT reconnectScheduled(int(attempt + 1), delays.at(attempt));
        if (!self || m_state != State::Reconnecting)
            co_return;
        auto *waker = new Waker;
        m_retryWaker = waker;
        m_retryTimer.start(m_options.timings.scaled(delays.at(attempt)));
        // Resumes on the timer, or early through wakeRetry from closeWith or the destructor; the
        // state check below tells these apart.
        co_await qCoro(waker, &Waker::fired);
        waker->deleteLater();
        if (!self || m_state != State::Reconnecting)
            co_return;
        HubResult result = co_await connectOnce();
        if (!self || m_state != State::Reconnecting)
            co_return;
        if (result.ok) {
            setState(State::Connected);
            Q_EMIT reconnected();
            co_return;
        }
        lastError = result.error;
    }
    closeWith(lastError);
}

// The transport is dropped and waiters are released before the state becomes Disconnected and
// closed is emitted.
void HubConnection::closeWith(const QString &error)
{
    discardTransport();
    // An empty error, as from stop(), reaches pending calls as Stopped.
    failPending(error.isEmpty() ? Stopped : error);
    // Woken coroutines resume later (queued) and then find the connection closed.
    wakeRetry();
    finishHandshake(Stopped);
    setState(State::Disconnected);
    Q_EMIT closed(error);
}

void HubConnection::stop()
{
    // Does nothing when already disconnected, so closed is not emitted twice.
    if (m_state != State::Disconnected)
        closeWith(QString());
}

void HubConnection::discardTransport()
{
    // The timers stop even when no transport exists.
    m_transportKind.reset();
    m_keepAlive.stop();
    m_serverTimeout.stop();
    if (!m_transport)
        return;
    HubTransport *transport = m_transport;
    m_transport = nullptr;
    // Cuts this connection off from the transport's received and closed signals, so closing it
    // below cannot re-enter connectionLost.
    transport->disconnect(this);
    transport->setParent(nullptr); // outlives this connection until its last queued signal is delivered
    transport->close();            // wakes a coroutine waiting for it to open
    transport->deleteLater();
}

void HubConnection::failPending(const QString &error)
{
    // m_pending is emptied before the calls finish, so code woken by finished that invokes again
    // adds to a fresh map.
    const auto pending = std::exchange(m_pending, {});
    for (const QPointer<PendingCall> &call : pending) {
        if (call)
            call->finish(HubResult::failure(error));
    }
}

void HubConnection::sendMessage(const hub::Message &message)
{
    // Without a transport the message is dropped silently.
    if (m_transport)
        m_transport->send(hub::encode(message));
}

QCoro::Task<HubResult> HubConnection::invoke(QString method, QJsonArray arguments)
{
    if (m_state != State::Connected || !m_transport)
        co_return HubResult::failure(NotConnected);
    // Ids are increasing decimal strings starting at "1".
    const QString id = QString::number(++m_nextInvocationId);
    auto *call = new PendingCall; // not a child: see the wakers in the header
    QPointer<PendingCall> guard(call);
    m_pending.insert(id, call);
    sendMessage(hub::Message::invocation(std::move(method), std::move(arguments), id));
    // If the call completed or failed during sendMessage, finished is already past, and waiting
    // would never resume.
    if (!call->done)
        co_await qCoro(call, &PendingCall::finished);
    // Null if the call object was deleted while this coroutine waited.
    if (!guard)
        co_return HubResult::failure(Stopped);
    HubResult result = guard->result; // a copy: QCoro moves from what co_return is given
    guard->deleteLater();
    co_return result;
}

} // namespace korvane

#include "hubconnection.moc"
