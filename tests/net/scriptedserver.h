#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace korvane::test {

/// A loopback HTTP server whose answers each test scripts by hand, down to the raw bytes: late
/// answers, streamed answers, answers that break off. WebSocket upgrades are queued as Qt's server
/// does them.
class ScriptedServer : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const QHttpServerRequest &, QTcpSocket *)>;

    ScriptedServer() { m_port = listen(QHostAddress::LocalHost, 0); }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    quint16 port() const { return m_port; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    static void respond(QTcpSocket *socket, int status, const QByteArray &body = {},
                        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        bool typed = false;
        for (const auto &[name, value] : headers) {
            head += name + ": " + value + "\r\n";
            typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!typed && !body.isEmpty())
            head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        socket->write(head + body);
    }

    static QByteArray header(const QHttpServerRequest &request, const QByteArray &name)
    {
        for (const auto &[key, value] : request.headers()) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Qt's server shows WebSocket upgrades here too before taking the socket over; leave them be.
        if (header(request, "Upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
        if (m_handler)
            m_handler(request, socket);
        else
            respond(socket, 404);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override { respond(socket, 404); }

private:
    Handler m_handler;
    quint16 m_port = 0;
};

} // namespace korvane::test
