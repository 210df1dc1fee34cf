/*
 * Builds hub connections with the client's server address and the configured transport set and
 * timings, then opens the two kinds the console uses. Both open methods create a connection,
 * register the handlers before starting it and await start. A failed start yields a null value
 * with the error, and the connection is discarded. The signalling channel then invokes
 * JoinViewingSession and stops the connection when the join is refused.
 */
#include "console/net/monitorhub.h"

#include "console/net/apiclient.h"

namespace korvane {

MonitorHub::MonitorHub(ApiClient *api, QObject *parent) : QObject(parent), m_api(api) {}

bool MonitorHub::serverIsLoopback() const
{
    // Gives false once the client has been destroyed, because m_api is a QPointer.
    return m_api && m_api->server().isLoopback();
}

// Needs a live ApiClient, because m_api is dereferenced here without a check.
std::unique_ptr<HubConnection> MonitorHub::createConnection() const
{
    HubConnectionOptions options;
    options.url = m_api->server().hubUrl();
    options.transports = m_transports;
    options.timings = m_timings;
    QPointer<ApiClient> api = m_api;
    // The token is looked up at each call, not now. A destroyed client, or a client without a
    // token, gives an empty string.
    options.accessToken = [api] { return api ? api->accessToken().value_or(QString()) : QString(); };
    return std::make_unique<HubConnection>(std::move(options), m_api->network());
}

namespace {

std::function<void(const QJsonArray &)> firstObject(std::function<void(const QJsonObject &)> handler)
{
    // Only the first argument is used. A missing or non-object first argument reaches the handler
    // as an empty object.
    return [handler = std::move(handler)](const QJsonArray &args) { handler(args.at(0).toObject()); };
}

} // namespace

QCoro::Task<Opened<HubConnection>> MonitorHub::openStatusSubscription(StatusHandlers handlers)
{
    std::unique_ptr<HubConnection> connection = createConnection();
    if (handlers.status)
        connection->on(QStringLiteral("VmStatusChanged"), firstObject(std::move(handlers.status)));
    if (handlers.breakChanged)
        connection->on(QStringLiteral("BreakChanged"), firstObject(std::move(handlers.breakChanged)));
    if (handlers.identityWarning)
        connection->on(QStringLiteral("VmTailscaleMismatch"),
                       firstObject(std::move(handlers.identityWarning)));
    // On failure the connection is freed when the unique_ptr goes out of scope at co_return.
    const HubResult started = co_await connection->start();
    if (!started.ok)
        co_return Opened<HubConnection>{nullptr, started.error};
    co_return Opened<HubConnection>{std::move(connection), {}};
}

QCoro::Task<Opened<SignallingChannel>>
MonitorHub::openSignallingChannel(QString sessionId, QString sessionToken, SignallingHandlers handlers)
{
    auto channel = std::make_unique<SignallingChannel>(createConnection(), sessionId);
    channel->attach(std::move(handlers));
    const HubResult started = co_await channel->connection()->start();
    if (!started.ok)
        co_return Opened<SignallingChannel>{nullptr, started.error};
    // Arguments built before the co_await: g++ 12 cannot keep a braced list alive across one.
    QJsonArray arguments;
    arguments.append(sessionId);
    arguments.append(sessionToken);
    const HubResult joined =
        co_await channel->connection()->invoke(QStringLiteral("JoinViewingSession"), arguments);
    if (!joined.ok) {
        // The connection has already started, so it is stopped before the channel is discarded.
        channel->stop();
        co_return Opened<SignallingChannel>{nullptr, joined.error};
    }
    co_return Opened<SignallingChannel>{std::move(channel), {}};
}

} // namespace korvane
