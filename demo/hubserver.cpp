/*
 * Serves the monitor hub. negotiate creates a HubClient and returns its id and, for newer clients,
 * a separate token. A WebSocket, an event-stream GET or long-polling GETs then attach a transport
 * to that client, and POSTs feed client messages into it. Each client stays in m_clients under its
 * connection token until it emits finished. Its invocations come back through invoke, which looks
 * the target up in a case-insensitive method table and answers with a completion when an
 * invocation id was given. broadcast pushes events to ready clients, and a refusal window blocks
 * negotiation and WebSocket upgrades checked through checkUpgrade.
 */
#include "demo/hubserver.h"

#include "demo/hubprotocol.h"
#include "demo/logging.h"

#include <QJsonObject>
#include <QWebSocket>

namespace korvane::demo {

namespace {
const QString UnknownSession = QStringLiteral("unknown viewing session");

QByteArray newId()
{
    // Sixteen bytes encode to 22 base64url characters without padding: five groups of three bytes
    // give 20 characters and the last byte gives 2. createClient calls this twice, once for the id
    // and once for the token.
    return randomBytes(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QJsonObject transport(const QString &name)
{
    return {{QStringLiteral("transport"), name},
            {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text")}}};
}
} // namespace

HubServer::HubServer(AuthService &auth, QObject *parent) : QObject(parent), m_auth(auth)
{
    addDemoMethods();
}

HubServer::~HubServer()
{
    // Disconnecting first keeps the finished handler from removing entries from m_clients while
    // this loop walks it. The clients are children of the server, so they go away with it.
    for (HubClient *client : std::as_const(m_clients)) {
        client->disconnect(this);
        client->close(QStringLiteral("The server is shutting down."));
    }
}

void HubServer::addMethod(const QString &name, int argumentCount, Method method)
{
    // The key is lower-cased while the registered spelling is kept for error texts. A second name
    // that differs only in case replaces the first entry.
    m_methods.insert(name.toLower(), MethodEntry{name, argumentCount, std::move(method)});
}

int HubServer::broadcast(const QString &target, const QJsonArray &arguments, const RecipientFilter &accept)
{
    int sent = 0;
    for (HubClient *client : std::as_const(m_clients)) {
        // Connections still in their handshake, or already closed, are skipped and not counted.
        // With no filter, every ready connection receives the event.
        if (!client->isReady() || (accept && !accept(client->owner())))
            continue;
        client->sendEvent(target, arguments);
        ++sent;
    }
    return sent;
}

void HubServer::dropAllConnections()
{
    // The loop runs over a copy, so it stays valid even if a dropped client leaves m_clients
    // through finished while the loop is running.
    const QList<HubClient *> clients = m_clients.values();
    qCInfo(lcDemo) << "dropping" << clients.size() << "hub connections";
    for (HubClient *client : clients)
        client->drop();
}

void HubServer::refuseNewConnectionsFor(int milliseconds)
{
    // Zero or a negative value clears the window. For example, 5000 at a clock of 1,000,000 ms
    // refuses until 1,005,000 ms.
    m_refuseUntilMs = milliseconds > 0 ? AuthService::nowMs() + milliseconds : 0;
}

bool HubServer::isRefusingConnections() const
{
    // The comparison is strict, so a cleared window (0) never refuses while the clock is positive.
    return m_refuseUntilMs > AuthService::nowMs();
}

std::optional<HttpResponse> HubServer::refusalOfNewConnection() const
{
    if (!isRefusingConnections())
        return std::nullopt;
    return HttpResponse::message(503, QStringLiteral("The hub is not accepting connections right now."));
}

void HubServer::addDemoMethods()
{
    // Echo answers with its argument and also sends it back as an event, which lets a client check
    // both directions of a connection.
    addMethod(QStringLiteral("Echo"), 1, [](HubClient &client, const QJsonArray &arguments) {
        client.sendEvent(QStringLiteral("EchoReceived"), arguments);
        // invoke has already checked that exactly one argument was sent, so first() is that
        // argument and the completion carries it back unchanged.
        return HubResult::ok(arguments.first());
    });
    // No viewing session exists until live viewing is served, so every viewing-session method refuses.
    const QList<QPair<QString, int>> viewing = {
        {QStringLiteral("JoinViewingSession"), 2}, {QStringLiteral("RejoinViewingSession"), 1},
        {QStringLiteral("SendOffer"), 2},          {QStringLiteral("SendIceCandidateToAgent"), 2},
        {QStringLiteral("SendChatToAgent"), 2},    {QStringLiteral("StartMicCall"), 1},
        {QStringLiteral("EndMicCall"), 1},         {QStringLiteral("RequestStreamRecovery"), 1},
    };
    // Each refusing method still declares its argument count, so a call with the wrong number of
    // arguments gets the count error from invoke before this refusal.
    for (const auto &[name, count] : viewing)
        addMethod(name, count,
                  [](HubClient &, const QJsonArray &) { return HubResult::failure(UnknownSession); });
}

void HubServer::addRoutes(Router &router)
{
    router.add("POST", QStringLiteral("/hubs/monitor/negotiate"),
               [this](const HttpRequest &r, const QStringList &, HttpResponder out) { negotiate(r, out); });
    // All three methods on the same path go to connectRequest, which tells them apart by method
    // and by the connection's transport.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST"), QByteArray("DELETE")}) {
        router.add(
            method, QStringLiteral("/hubs/monitor"),
            [this](const HttpRequest &r, const QStringList &, HttpResponder out) { connectRequest(r, out); });
    }
}

std::optional<Principal> HubServer::authenticate(const HttpRequest &request) const
{
    // Browsers cannot put headers on WebSocket and event-stream requests, so the token may come in
    // the query instead.
    QByteArray token = request.bearerToken();
    // A bearer header takes precedence; the query is read only when the header yields no token.
    if (token.isEmpty())
        token = request.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded).toUtf8();
    auto principal = m_auth.verify(token);
    // A valid token is not enough: only administrators may use the hub, and everyone else is
    // treated as not signed in.
    if (!principal || !principal->isAdministrator())
        return std::nullopt;
    return principal;
}

HubClient *HubServer::createClient(const Principal &owner)
{
    // The id and token come from separate calls to newId. The client is parented to the server and
    // is registered under its token, which is the value clients present as "id".
    auto *client = new HubClient(QString::fromLatin1(newId()), newId(), owner, this);
    m_clients.insert(client->connectionToken(), client);
    connect(client, &HubClient::invoked, this, &HubServer::invoke);
    // Removal uses the token the client has at the moment it finishes. deleteLater is used because
    // the client is the sender of the signal being handled.
    connect(client, &HubClient::finished, this, [this](HubClient *done) {
        m_clients.remove(done->connectionToken());
        done->deleteLater();
    });
    return client;
}

void HubServer::negotiate(const HttpRequest &request, HttpResponder responder)
{
    if (const auto refusal = refusalOfNewConnection()) {
        responder.respond(*refusal);
        return;
    }
    const auto principal = authenticate(request);
    if (!principal) {
        responder.respond(HttpResponse::message(401, QStringLiteral("You are not signed in.")));
        return;
    }
    // A missing or non-numeric version reads as 0. Any version of 1 or higher is answered as 1, so
    // a client asking for 2 gets 1.
    const int version = request.query.queryItemValue(QStringLiteral("negotiateVersion")).toInt();
    HubClient *client = createClient(*principal);
    QJsonObject answer{
        {QStringLiteral("negotiateVersion"), version >= 1 ? 1 : 0},
        {QStringLiteral("connectionId"), client->connectionId()},
        {QStringLiteral("availableTransports"),
         QJsonArray{transport(QStringLiteral("WebSockets")), transport(QStringLiteral("ServerSentEvents")),
                    transport(QStringLiteral("LongPolling"))}},
    };
    // Only version 1 clients receive a token that differs from the connection id.
    if (version >= 1) {
        answer.insert(QStringLiteral("connectionToken"), QString::fromLatin1(client->connectionToken()));
    } else {
        // Version 0 clients connect with the connection id itself.
        m_clients.remove(client->connectionToken());
        client->useIdAsToken();
        m_clients.insert(client->connectionToken(), client);
    }
    responder.respond(HttpResponse::json(200, answer));
}

HubClient *HubServer::clientFor(const HttpRequest &request, const Principal &principal, HttpResponse *refusal)
{
    // The "id" parameter is compared with m_clients keys, which are connection tokens. These equal
    // the connection id only for version 0 clients.
    const QByteArray id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toUtf8();
    if (id.isEmpty()) {
        *refusal = HttpResponse::message(400, QStringLiteral("Connection ID required"));
        return nullptr;
    }
    HubClient *client = m_clients.value(id);
    if (!client) {
        *refusal = HttpResponse::message(404, QStringLiteral("No Connection with that ID"));
        return nullptr;
    }
    // A connection belongs to the administrator who negotiated it; another signed-in administrator
    // holding the same token is refused.
    if (client->owner().subject != principal.subject) {
        *refusal = HttpResponse::message(403, QStringLiteral("The connection was started by another user."));
        return nullptr;
    }
    return client;
}

std::optional<HttpResponse> HubServer::checkUpgrade(const HttpRequest &request)
{
    // Only the hub path may be upgraded, whatever else the server accepts WebSockets for.
    if (request.path != QStringLiteral("/hubs/monitor"))
        return HttpResponse::message(404, QStringLiteral("Not found."));
    if (const auto refusal = refusalOfNewConnection())
        return refusal;
    const auto principal = authenticate(request);
    if (!principal)
        return HttpResponse::message(401, QStringLiteral("You are not signed in."));
    // Without an id the client skipped negotiation; the connection is made when the socket arrives.
    if (request.query.hasQueryItem(QStringLiteral("id"))) {
        // A connection that already has any transport, or has closed, cannot be upgraded again.
        // Such requests get 409.
        HttpResponse refusal;
        HubClient *client = clientFor(request, *principal, &refusal);
        if (!client)
            return refusal;
        if (client->transport() != HubClient::Transport::None || client->isClosed())
            return HttpResponse::message(409, QStringLiteral("The connection already has a transport."));
    }
    return std::nullopt;
}

void HubServer::acceptWebSocket(QWebSocket *socket)
{
    // Only the path, the query and the Authorization header are copied, which is all that
    // authenticate and clientFor read.
    HttpRequest request;
    request.path = socket->requestUrl().path();
    request.query = QUrlQuery(socket->requestUrl());
    const QByteArray authorization = socket->request().rawHeader("Authorization");
    if (!authorization.isEmpty())
        request.headers.append({"authorization", authorization});
    const auto principal = authenticate(request);
    HttpResponse refusal;
    HubClient *client = nullptr;
    if (principal) {
        // Without an id the client skipped negotiation, so a fresh connection is created and owned
        // by the caller.
        client = request.query.hasQueryItem(QStringLiteral("id")) ? clientFor(request, *principal, &refusal)
                                                                  : createClient(*principal);
    }
    // Checked before the upgrade already; this only catches a connection that ended in between.
    if (!client || client->transport() != HubClient::Transport::None) {
        // Any failure here ends the socket with the policy-violation close code instead of an HTTP
        // answer, because the upgrade has already happened.
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    client->attachWebSocket(socket);
}

void HubServer::connectRequest(const HttpRequest &request, HttpResponder responder)
{
    const auto principal = authenticate(request);
    if (!principal) {
        responder.respond(HttpResponse::message(401, QStringLiteral("You are not signed in.")));
        return;
    }
    HttpResponse refusal;
    HubClient *client = clientFor(request, *principal, &refusal);
    if (!client) {
        responder.respond(refusal);
        return;
    }
    const HubClient::Transport transport = client->transport();
    if (request.method == "GET") {
        // The event-stream transport is chosen by the Accept header. It can only be attached to a
        // connection that has no transport yet and is not closed.
        if (request.header("accept").contains("text/event-stream")) {
            if (transport != HubClient::Transport::None || client->isClosed())
                responder.respond(
                    HttpResponse::message(409, QStringLiteral("The connection already has a transport.")));
            else
                client->attachEventStream(responder);
            return;
        }
        // Any other GET is a long poll. It is allowed on a connection with no transport or one
        // already long polling, and refused when a WebSocket or event stream holds it.
        if (transport != HubClient::Transport::None && transport != HubClient::Transport::LongPolling) {
            responder.respond(
                HttpResponse::message(409, QStringLiteral("The connection already has a transport.")));
            return;
        }
        client->poll(responder);
        return;
    }
    // POST and DELETE only serve the two HTTP transports. A WebSocket connection, or one not yet
    // attached, gets 405.
    if (transport != HubClient::Transport::ServerSentEvents &&
        transport != HubClient::Transport::LongPolling) {
        responder.respond(
            HttpResponse::message(405, QStringLiteral("This connection does not take HTTP requests.")));
        return;
    }
    if (request.method == "POST") {
        // The POST is answered with an empty 200 right away; replies to its messages travel over
        // the connection's own transport.
        client->receive(request.body);
        responder.respond(HttpResponse::text(200, "text/plain", QByteArray()));
        return;
    }
    // Only DELETE reaches this point, since the routes registered GET, POST and DELETE and the
    // first two returned above.
    client->closeByClient(); // DELETE
    responder.respond(HttpResponse::text(202, "text/plain", QByteArray()));
}

void HubServer::invoke(HubClient *client, const QString &invocationId, const QString &target,
                       const QJsonArray &arguments)
{
    // Lookup uses the lower-cased target, so "echo" and "ECHO" both reach Echo.
    const auto entry = m_methods.constFind(target.toLower());
    HubResult result;
    if (entry == m_methods.constEnd()) {
        result = HubResult::failure(QStringLiteral("Unknown hub method '%1'").arg(target));
    } else if (arguments.size() != entry->argumentCount) {
        result = HubResult::failure(
            QStringLiteral(
                "Failed to invoke '%1' due to an error on the server. InvalidDataException: Invocation "
                "provides %2 argument(s) but target expects %3.")
                .arg(entry->name)
                .arg(arguments.size())
                .arg(entry->argumentCount));
    } else {
        result = entry->call(*client, arguments);
    }
    // Without an invocation id the caller does not wait for an answer.
    if (invocationId.isEmpty())
        return;
    // An empty error selects an ordinary completion, which leaves out "result" when the method
    // answered with an undefined value.
    if (result.error.isEmpty())
        client->send(hubprotocol::completion(invocationId, result.value));
    else
        client->send(hubprotocol::completionError(invocationId, result.error));
}

} // namespace korvane::demo
