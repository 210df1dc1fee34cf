#pragma once

#include "console/net/hubtransport.h"
#include "console/net/sseparser.h"

#include <QPointer>

#include <functional>

class QNetworkReply;
class QWebSocket;

namespace korvane {

/// The upward half of the HTTP transports: records go up in POSTs, one at a time, in order.
class HubPostQueue {
public:
    explicit HubPostQueue(HubTransport *transport);
    void start(QNetworkAccessManager *network, QUrl url, QString token);
    void send(const QByteArray &data, std::function<void(QString)> onFailure);
    void stop();

private:
    void postWaiting();

    HubTransport *m_transport;
    QPointer<QNetworkAccessManager> m_network;
    QUrl m_url;
    QString m_token;
    QByteArray m_waiting;
    QPointer<QNetworkReply> m_inFlight;
    std::function<void(QString)> m_onFailure;
};

/// Records as WebSocket text frames. The token travels as the `access_token` query parameter, as hub
/// servers expect, and also as an Authorization header.
class WebSocketTransport final : public HubTransport {
    Q_OBJECT
public:
    WebSocketTransport(qsizetype maxMessageSize, QObject *parent);
    ~WebSocketTransport() override;
    void open(QUrl url, QString accessToken) override;
    void send(QByteArray data) override;
    void close() override;

private:
    void finishOpen(const QString &error);
    QWebSocket *m_socket = nullptr;
    qsizetype m_maxMessageSize;
    bool m_opening = false;
    bool m_open = false;
};

/// Server-sent events down one long GET, records up with POSTs.
class ServerSentEventsTransport final : public HubTransport {
    Q_OBJECT
public:
    ServerSentEventsTransport(QNetworkAccessManager *network, qsizetype maxMessageSize, QObject *parent);
    ~ServerSentEventsTransport() override;
    void open(QUrl url, QString accessToken) override;
    void send(QByteArray data) override;
    void close() override;

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const QString &error);

    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_stream;
    QUrl m_url;
    QString m_token;
    hub::SseParser m_parser;
    HubPostQueue m_posts;
    bool m_opening = false;
    bool m_open = false;
};

/// Repeated GETs that the server holds until it has records, records up with POSTs, DELETE at the end.
class LongPollingTransport final : public HubTransport {
    Q_OBJECT
public:
    LongPollingTransport(QNetworkAccessManager *network, qsizetype maxMessageSize, QObject *parent);
    ~LongPollingTransport() override;
    void open(QUrl url, QString accessToken) override;
    void send(QByteArray data) override;
    void close() override;

private:
    void poll();
    void onPollFinished(QNetworkReply *reply);
    void fail(const QString &error);

    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_poll;
    QUrl m_url;
    QString m_token;
    qsizetype m_maxMessageSize;
    HubPostQueue m_posts;
    bool m_opening = false;
    bool m_open = false;
};

} // namespace korvane
