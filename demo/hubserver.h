#pragma once

#include "demo/authservice.h"
#include "demo/hubclient.h"
#include "demo/router.h"

#include <QHash>
#include <QObject>

namespace korvane::demo {

// What a hub method answers: a result, or an error text for the caller.
struct HubResult {
    QJsonValue value;
    QString error;
    static HubResult ok(const QJsonValue &value = QJsonValue(QJsonValue::Undefined))
    {
        return {value, QString()};
    }
    static HubResult failure(const QString &error) { return {QJsonValue::Undefined, error}; }
};

// The monitor hub at /hubs/monitor: negotiation, the three transports and the method table.
class HubServer : public QObject {
    Q_OBJECT
public:
    HubServer(AuthService &auth, QObject *parent = nullptr);
    ~HubServer() override;

    void addRoutes(Router &router);
    // Decides on a WebSocket upgrade to the hub before the handshake is answered.
    std::optional<HttpResponse> checkUpgrade(const HttpRequest &request);
    void acceptWebSocket(QWebSocket *socket);
    int connectionCount() const { return int(m_clients.size()); }

    using Method = std::function<HubResult(HubClient &, const QJsonArray &)>;
    void addMethod(const QString &name, int argumentCount, Method method);

    // Sends an event to every connection past its handshake whose owner the filter accepts (all when
    // there is no filter); returns how many got it.
    using RecipientFilter = std::function<bool(const Principal &)>;
    int broadcast(const QString &target, const QJsonArray &arguments, const RecipientFilter &accept = {});
    // Cuts every connection without a close message, as a network failure would.
    void dropAllConnections();
    // Refuses negotiations and new transports for the given time (0 accepts them again at once).
    void refuseNewConnectionsFor(int milliseconds);
    bool isRefusingConnections() const;

private:
    struct MethodEntry {
        QString name;
        int argumentCount;
        Method call;
    };
    void addDemoMethods();
    void negotiate(const HttpRequest &request, HttpResponder responder);
    void connectRequest(const HttpRequest &request, HttpResponder responder);
    std::optional<Principal> authenticate(const HttpRequest &request) const;
    // The connection named by the request's id, or the answer that refuses the request.
    HubClient *clientFor(const HttpRequest &request, const Principal &principal, HttpResponse *refusal);
    HubClient *createClient(const Principal &owner);
    void invoke(HubClient *client, const QString &invocationId, const QString &target,
                const QJsonArray &arguments);

    std::optional<HttpResponse> refusalOfNewConnection() const;

    AuthService &m_auth;
    qint64 m_refuseUntilMs = 0;
    QHash<QByteArray, HubClient *> m_clients; // by connection token
    QHash<QString, MethodEntry> m_methods;    // by lower-case name: hub method names ignore case
};

} // namespace korvane::demo
