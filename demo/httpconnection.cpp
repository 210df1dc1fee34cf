/*
 * Reads HTTP/1.1 requests from one socket one at a time, hands each to the server, and writes back
 * a single answer or an open-ended stream. readRequests keeps calling parseOne while no answer is
 * pending. parseOne peeks at the buffer and then refuses the request, hands the socket to the
 * WebSocket server, waits for more bytes, or consumes the request and dispatches it. Each request
 * gets a new serial, and respond and the stream calls act only for that serial while it is
 * pending. finish then either closes the socket or resumes reading, and drop reports a request
 * left pending when the socket goes.
 */
#include "demo/httpconnection.h"

#include "demo/httprequestparser.h"
#include "demo/httpserver.h"
#include "demo/logging.h"

#include <QTcpSocket>
#include <QTimer>

namespace korvane::demo {

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server)
    : QObject(server), m_socket(socket), m_server(server)
{
    // The socket becomes a child, so it is deleted with the connection unless it is handed over on
    // upgrade.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::drop);
    // Errors are only logged, and a closed peer is not logged at all; cleanup runs through the
    // disconnected signal.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            qCDebug(lcDemo) << "http socket error" << error;
    });
}

void HttpConnection::readRequests()
{
    // Stops while an answer is pending, so answers never overtake one another. It also stops when
    // more bytes are needed, or once the socket has been handed over.
    while (m_socket && !m_pending) {
        if (parseOne() != Parse::Done)
            return;
    }
}

// Works on peeked bytes and consumes a request only once it is complete, so that an accepted WebSocket
// upgrade can hand the socket over with its handshake still unread.
HttpConnection::Parse HttpConnection::parseOne()
{
    const QByteArray available = m_socket->peek(m_socket->bytesAvailable());
    RequestHead head = parseRequestHead(available);
    if (head.state == RequestHead::State::Malformed) {
        fail(head.errorStatus, head.error);
        return Parse::Failed;
    }
    if (head.state == RequestHead::State::Incomplete)
        return Parse::NeedMore;

    if (head.upgrade) {
        // A refusal consumes only the head and answers with Connection: close, so any body bytes
        // are never read.
        if (auto refusal = m_server->checkUpgrade(head.request)) {
            m_socket->read(head.headBytes);
            m_pending = true;
            m_closeAfter = true;
            ++m_serial;
            respond(m_serial, *refusal);
            return Parse::Failed;
        }
        // The socket is detached from this object's slots and nulled before the hand-over, which
        // ends the readRequests loop and makes drop leave it alone. The handshake bytes stay in
        // the socket's buffer.
        QTcpSocket *socket = m_socket;
        socket->disconnect(this);
        m_socket = nullptr;
        m_server->upgrade(socket);
        deleteLater();
        return Parse::Failed;
    }

    // Example: a 200-byte head with Content-Length 1000 and 500 bytes buffered gives 500 < 1200,
    // so nothing is consumed, and the next readyRead peeks at everything again.
    if (available.size() < head.headBytes + head.bodyBytes) {
        // Some clients hold the body back until they are told to go on.
        if (!m_continueSent && head.request.header("expect").toLower() == "100-continue") {
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            m_continueSent = true;
        }
        return Parse::NeedMore;
    }
    // Reset so that the next request on this socket can get its own 100 Continue.
    m_continueSent = false;
    m_socket->read(head.headBytes);
    head.request.body = m_socket->read(head.bodyBytes);
    m_closeAfter = head.closeAfter;
    m_pending = true;
    // The serial is bumped before dispatch, so the responder built there captures this request's
    // number.
    ++m_serial;
    m_server->dispatch(head.request, this);
    return Parse::Done;
}

void HttpConnection::fail(int status, const QString &text)
{
    qCDebug(lcDemo) << "refusing a malformed request:" << text;
    // Marking a request pending under a new serial lets respond accept the error answer; the
    // socket is closed afterwards because the read position is no longer known.
    m_pending = true;
    m_closeAfter = true;
    ++m_serial;
    respond(m_serial, HttpResponse::message(status, text));
}

void HttpConnection::respond(quint64 serial, const HttpResponse &response)
{
    // Calls for an older serial, for an answered request, or for a request that has begun
    // streaming are ignored.
    if (!isAnswering(serial) || m_streaming)
        return;
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Content-Length is always taken from the body here, next to any headers the handler set.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    if (m_closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += response.body;
    m_socket->write(out);
    finish();
}

void HttpConnection::beginStream(quint64 serial, int status,
                                 const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (!isAnswering(serial) || m_streaming)
        return;
    // Without a length the body ends when the connection closes.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    m_socket->write(out);
    m_streaming = true;
    // A stream can only end by closing, so finish will disconnect.
    m_closeAfter = true;
}

void HttpConnection::writeStream(quint64 serial, const QByteArray &bytes)
{
    // Bytes written before beginStream or after closeStream are dropped.
    if (isAnswering(serial) && m_streaming)
        m_socket->write(bytes);
}

void HttpConnection::closeStream(quint64 serial)
{
    if (isAnswering(serial) && m_streaming)
        finish();
}

void HttpConnection::finish()
{
    // Cleared first so that the disconnected signal, which reaches drop, finds no abandoned
    // request.
    m_pending = false;
    m_streaming = false;
    if (m_closeAfter) {
        m_socket->disconnectFromHost();
        return;
    }
    // Further requests may already be waiting in the buffer.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::readRequests);
}

void HttpConnection::drop()
{
    // A request still pending when the socket goes is reported with its serial, which triggers the
    // matching onClosed callbacks.
    const bool abandoned = m_pending;
    m_pending = false;
    if (m_socket) {
        m_socket->disconnect(this);
        // deleteLater, because drop runs inside the socket's own signal.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (abandoned)
        Q_EMIT requestAbandoned(m_serial);
    deleteLater();
}

} // namespace korvane::demo
