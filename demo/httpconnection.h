#pragma once

#include "demo/httpmessage.h"

#include <QObject>

class QTcpSocket;

namespace korvane::demo {

class HttpServer;

// One client socket: parses requests one at a time and writes their answers. A request is fully
// answered (or its stream closed) before the next one on the same socket is read.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);

    quint64 serial() const { return m_serial; }
    bool isAnswering(quint64 serial) const { return m_pending && serial == m_serial && m_socket; }

    void respond(quint64 serial, const HttpResponse &response);
    void beginStream(quint64 serial, int status, const QList<QPair<QByteArray, QByteArray>> &headers);
    void writeStream(quint64 serial, const QByteArray &bytes);
    void closeStream(quint64 serial);

Q_SIGNALS:
    void requestAbandoned(quint64 serial);

private:
    enum class Parse { NeedMore, Done, Failed };
    void readRequests();
    Parse parseOne();
    void fail(int status, const QString &text);
    void finish();
    void drop();

    QTcpSocket *m_socket;
    HttpServer *m_server;
    quint64 m_serial = 0;
    bool m_pending = false;
    bool m_streaming = false;
    bool m_closeAfter = false;
    bool m_continueSent = false;
};

} // namespace korvane::demo
