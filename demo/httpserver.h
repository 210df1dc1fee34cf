#pragma once

#include "demo/httpmessage.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace korvane::demo {

class HttpConnection;

// The handle a request handler answers through. It may be kept after the handler returns (a held long
// poll, an event stream); once the client has gone every call is a no-op.
class HttpResponder {
public:
    HttpResponder() = default;
    explicit HttpResponder(HttpConnection *connection);

    bool isOpen() const;
    void respond(const HttpResponse &response);
    // An open-ended body that lasts until close() or until the client goes away.
    void beginStream(int status, const QList<QPair<QByteArray, QByteArray>> &headers);
    void write(const QByteArray &bytes);
    void close();
    // Called when the client goes away before the answer was finished.
    void onClosed(QObject *context, std::function<void()> callback) const;

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_serial = 0;
};

// A small HTTP/1.1 server on loopback with WebSocket upgrade on the same port. Handlers see every
// request, including the upgrade request, before anything is answered, so an upgrade can be refused
// with an ordinary status (401 for a missing token) instead of being accepted and closed.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponder)>;
    // Returns a refusal, or nothing to accept the upgrade.
    using UpgradeCheck = std::function<std::optional<HttpResponse>(const HttpRequest &)>;

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(quint16 port);
    quint16 port() const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setUpgradeCheck(UpgradeCheck check) { m_upgradeCheck = std::move(check); }

Q_SIGNALS:
    // The socket's parent is the server; the receiver may take it over.
    void webSocketConnected(QWebSocket *socket);

private:
    friend class HttpConnection;
    void dispatch(const HttpRequest &request, HttpConnection *connection);
    std::optional<HttpResponse> checkUpgrade(const HttpRequest &request);
    void upgrade(QTcpSocket *socket);

    QTcpServer *m_tcp;
    QWebSocketServer *m_webSockets;
    Handler m_handler;
    UpgradeCheck m_upgradeCheck;
};

} // namespace korvane::demo
