#pragma once

#include "console/net/hubconnection.h"
#include "console/net/signallingchannel.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvane {

class ApiClient;

/// Handlers of the status subscription; only `status` is required.
struct StatusHandlers {
    std::function<void(const QJsonObject &)> status;          // VmStatusChanged
    std::function<void(const QJsonObject &)> breakChanged;    // BreakChanged
    std::function<void(const QJsonObject &)> identityWarning; // VmTailscaleMismatch
};

template <typename T> struct Opened {
    std::unique_ptr<T> value;
    QString error;
    bool ok() const { return value != nullptr; }
};

/// Opens connections to the monitor hub of the signed-in console: the status subscription and one
/// signalling channel per viewing session. Each connection asks the client for its access token at
/// every connect, so a token that calls have refreshed is what a reconnect presents.
class MonitorHub : public QObject {
    Q_OBJECT

public:
    explicit MonitorHub(ApiClient *api, QObject *parent = nullptr);

    /// For tests: shorter clocks, or a forced transport.
    void setTimings(HubTimings timings) { m_timings = std::move(timings); }
    void setTransports(HubTransportKinds transports) { m_transports = transports; }

    /// True when the server is on this machine (a loopback address), as the demo server is.
    bool serverIsLoopback() const;

    /// A connection with the product's settings, not yet started.
    std::unique_ptr<HubConnection> createConnection() const;

    /// Starts a connection that hands `VmStatusChanged`, and when given `BreakChanged` and
    /// `VmTailscaleMismatch`, to the handlers. The caller owns it, watches its signals and stops it.
    QCoro::Task<Opened<HubConnection>> openStatusSubscription(StatusHandlers handlers);

    /// Starts a connection and joins the viewing session; fails with the join error (after stopping
    /// the connection) when the server refuses.
    QCoro::Task<Opened<SignallingChannel>> openSignallingChannel(QString sessionId, QString sessionToken,
                                                                 SignallingHandlers handlers);

private:
    QPointer<ApiClient> m_api;
    HubTimings m_timings;
    HubTransportKinds m_transports =
        HubTransportKind::WebSockets | HubTransportKind::ServerSentEvents | HubTransportKind::LongPolling;
};

} // namespace korvane
