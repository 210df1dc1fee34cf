#pragma once

#include "console/net/hubprotocol.h"
#include "console/net/hubtransport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace korvane {

/// The outcome of a start or an invocation: a value, or the error text to show.
struct HubResult {
    bool ok = false;
    QJsonValue value;
    QString error;

    static HubResult success(QJsonValue v = {}) { return {true, std::move(v), {}}; }
    static HubResult failure(QString e) { return {false, {}, std::move(e)}; }
};

/// The connection's clocks. Tests shrink them all with `timeScale` instead of waiting for real.
struct HubTimings {
    int keepAliveMs = 15000;
    int serverTimeoutMs = 30000;
    int handshakeTimeoutMs = 15000;
    /// Waits before each automatic reconnect attempt after a lost connection; then it gives up.
    QList<int> reconnectDelaysMs{0, 2000, 10000, 30000};
    double timeScale = 1.0;

    int scaled(int ms) const { return int(ms * timeScale); }
};

/// What a hub connection needs to know.
struct HubConnectionOptions {
    QUrl url; // the hub address, e.g. https://server/hubs/monitor
    /// Asked at every connect and reconnect; an empty text means no token.
    std::function<QString()> accessToken;
    HubTransportKinds transports =
        HubTransportKind::WebSockets | HubTransportKind::ServerSentEvents | HubTransportKind::LongPolling;
    HubTimings timings;
    qsizetype maxRecordSize = hub::DefaultMaxRecordSize;
    bool automaticReconnect = true;
};

/// One connection to a hub with the JSON hub protocol: negotiation, transport fallback, handshake,
/// invocations with completions, server events, keep-alive and automatic reconnect. Lives on the UI
/// thread; handlers are called there.
class HubConnection : public QObject {
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };
    Q_ENUM(State)

    HubConnection(HubConnectionOptions options, QNetworkAccessManager *network, QObject *parent = nullptr);
    ~HubConnection() override;

    State state() const { return m_state; }
    /// The transport of the current connection, once connected.
    std::optional<HubTransportKind> transport() const { return m_transportKind; }

    /// Registers the handler of a server event (names compare without case). Events without a handler
    /// are ignored.
    void on(const QString &event, std::function<void(const QJsonArray &)> handler);

    /// Connects; fails when no transport could be opened or the handshake failed.
    QCoro::Task<HubResult> start();
    /// Calls a hub method and waits for its completion.
    QCoro::Task<HubResult> invoke(QString method, QJsonArray arguments);
    /// Closes the connection at any time; no reconnect follows. Emits `closed` with no error.
    void stop();

Q_SIGNALS:
    void stateChanged(korvane::HubConnection::State state);
    /// The connection was lost; automatic reconnect attempts begin.
    void reconnecting(const QString &error);
    /// An attempt is due in `delayMs` (unscaled) milliseconds; `attempt` counts from 1.
    void reconnectScheduled(int attempt, int delayMs);
    void reconnected();
    /// The connection ended: stopped (no error), lost after the last retry, or closed by the server.
    void closed(const QString &error);

private:
    QCoro::Task<HubResult> connectOnce();
    QCoro::Task<HubResult> connectWith(HubTransportKind kind, QString connectionToken, QString token);
    QCoro::Task<> reconnectLoop(QString error);
    struct Negotiation;
    QCoro::Task<Negotiation> negotiate(QString token);

    void setState(State state);
    void onReceived(const QByteArray &data);
    void processMessages();
    void dispatch(const hub::Message &message);
    void connectionLost(const QString &error);
    void closeWith(const QString &error);
    void discardTransport();
    void failPending(const QString &error);
    void sendMessage(const hub::Message &message);
    void finishHandshake(const QString &error);
    void wakeRetry();

    class PendingCall;
    class Waker;

    HubConnectionOptions m_options;
    QPointer<QNetworkAccessManager> m_network;
    State m_state = State::Disconnected;
    QPointer<HubTransport> m_transport;
    std::optional<HubTransportKind> m_transportKind;
    bool m_handshakeDone = false;
    QByteArray m_buffer;
    QHash<QString, std::function<void(const QJsonArray &)>> m_handlers;
    QHash<QString, QPointer<PendingCall>> m_pending;
    quint64 m_nextInvocationId = 0;
    QTimer m_keepAlive;
    QTimer m_serverTimeout;
    QTimer m_handshakeTimeout;
    QTimer m_retryTimer;
    // What the suspended coroutines wait on. QCoro resumes a signal wait through a queued call to the
    // sender, so senders are separate objects that outlive this connection by a `deleteLater`: a wait
    // is always woken, even by the destructor, and then finds the connection gone.
    QPointer<Waker> m_handshakeWaker;
    QPointer<Waker> m_retryWaker;
};

} // namespace korvane
