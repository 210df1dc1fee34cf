#pragma once

#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace korvane {

enum class HubTransportKind {
    WebSockets = 0x1,
    ServerSentEvents = 0x2,
    LongPolling = 0x4,
};
Q_DECLARE_FLAGS(HubTransportKinds, HubTransportKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(HubTransportKinds)

/// The names the server uses in its negotiation answer.
QString transportName(HubTransportKind kind);

/// One way of moving hub records between client and server. A transport is opened once; `openFinished`
/// fires exactly once (with an error when it could not open, also when `close()` interrupts the
/// opening); after a successful open, `closed` fires once unless `close()` was called.
class HubTransport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// `url` is the hub address with the connection token; `accessToken` may be empty.
    virtual void open(QUrl url, QString accessToken) = 0;
    virtual void send(QByteArray data) = 0;
    /// Ends the transport without `closed`; an opening still in progress reports failure.
    virtual void close() = 0;

    static HubTransport *create(HubTransportKind kind, QNetworkAccessManager *network,
                                qsizetype maxMessageSize, QObject *parent);

Q_SIGNALS:
    void openFinished(QString error);
    void received(QByteArray data);
    void closed(QString error);
};

} // namespace korvane
