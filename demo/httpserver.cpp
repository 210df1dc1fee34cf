/*
 * Accepts loopback TCP connections and wraps each in an HttpConnection that deletes itself when
 * its socket goes. Each request reaches the handler together with an HttpResponder bound to that
 * connection and its current serial. Upgrade requests first pass a handshake check and the upgrade
 * check. Accepted sockets are then handed to a QWebSocketServer, and each finished WebSocket is
 * announced through webSocketConnected.
 */
#include "demo/httpserver.h"

#include "demo/httpconnection.h"
#include "demo/logging.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace korvane::demo {

// The serial is captured here, so once the connection has moved on to a later request, isAnswering
// fails and every call is ignored.
HttpResponder::HttpResponder(HttpConnection *connection)
    : m_connection(connection), m_serial(connection->serial())
{}

bool HttpResponder::isOpen() const
{
    // The QPointer turns null when the connection is deleted, so a responder kept after the client
    // left does nothing.
    return m_connection && m_connection->isAnswering(m_serial);
}

void HttpResponder::respond(const HttpResponse &response)
{
    if (m_connection)
        m_connection->respond(m_serial, response);
}

void HttpResponder::beginStream(int status, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (m_connection)
        m_connection->beginStream(m_serial, status, headers);
}

void HttpResponder::write(const QByteArray &bytes)
{
    if (m_connection)
        m_connection->writeStream(m_serial, bytes);
}

void HttpResponder::close()
{
    if (m_connection)
        m_connection->closeStream(m_serial);
}

void HttpResponder::onClosed(QObject *context, std::function<void()> callback) const
{
    if (!m_connection)
        return;
    const quint64 serial = m_serial;
    // The callback is dropped when context is destroyed. The serial filter keeps abandoned
    // requests other than this one from firing it.
    QObject::connect(m_connection, &HttpConnection::requestAbandoned, context,
                     [serial, callback = std::move(callback)](quint64 abandoned) {
                         if (abandoned == serial)
                             callback();
                     });
}

HttpServer::HttpServer(QObject *parent)
    : QObject(parent), m_tcp(new QTcpServer(this)),
      m_webSockets(new QWebSocketServer(QStringLiteral("KorvaneTeam demo server"),
                                        QWebSocketServer::NonSecureMode, this))
{
    connect(m_tcp, &QTcpServer::newConnection, this, [this] {
        // Drains every pending socket on each signal.
        while (QTcpSocket *socket = m_tcp->nextPendingConnection())
            new HttpConnection(socket, this);
    });
    connect(m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
            // The server owns each socket until a receiver of webSocketConnected takes it over.
            socket->setParent(this);
            Q_EMIT webSocketConnected(socket);
        }
    });
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(quint16 port)
{
    // Loopback only: the demo organisation must never be reachable from another machine.
    return m_tcp->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return m_tcp->serverPort();
}

void HttpServer::dispatch(const HttpRequest &request, HttpConnection *connection)
{
    HttpResponder responder(connection);
    // With no handler set, every request gets 404.
    if (m_handler)
        m_handler(request, responder);
    else
        responder.respond(HttpResponse::message(404, QStringLiteral("Not found.")));
}

// A missing key, or any version other than 13, gives 400 before the upgrade check ever runs.
std::optional<HttpResponse> HttpServer::checkUpgrade(const HttpRequest &request)
{
    // The WebSocket server would drop a broken handshake without a word; answer it plainly instead.
    if (request.header("sec-websocket-key").isEmpty() || request.header("sec-websocket-version") != "13")
        return HttpResponse::message(400, QStringLiteral("Invalid WebSocket handshake."))
            .withHeader("Sec-WebSocket-Version", "13");
    // With no upgrade check set, every upgrade is refused with 404.
    if (!m_upgradeCheck)
        return HttpResponse::message(404, QStringLiteral("Not found."));
    return m_upgradeCheck(request);
}

void HttpServer::upgrade(QTcpSocket *socket)
{
    // Unparented so the connection's deleteLater does not take the socket with it.
    socket->setParent(nullptr);
    // The readyRead is queued so it fires after the current parse has returned. Without it the
    // buffered handshake would wait until the client sent more.
    m_webSockets->handleConnection(socket);
    // The handshake bytes are already buffered; the WebSocket server only reads on readyRead.
    QMetaObject::invokeMethod(
        socket, [socket] { Q_EMIT socket->readyRead(); }, Qt::QueuedConnection);
}

} // namespace korvane::demo
