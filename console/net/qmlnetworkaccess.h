#pragma once

#include "console/net/serversettings.h"

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

namespace korvane {

/// What QML may fetch on its own: resources built into the program, `data:` addresses and the
/// organisation's server. Everything else is refused before any connection is made, so a text
/// from the server can never make a view load from elsewhere.
class RestrictedNetworkAccess final : public QNetworkAccessManager {
    Q_OBJECT

public:
    RestrictedNetworkAccess(ServerSettings server, QObject *parent = nullptr);

    bool allows(const QUrl &url) const;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override;

private:
    ServerSettings m_server;
};

/// Hands every QML engine the restricted access above.
class RestrictedNetworkAccessFactory final : public QQmlNetworkAccessManagerFactory {
public:
    explicit RestrictedNetworkAccessFactory(ServerSettings server) : m_server(std::move(server)) {}
    QNetworkAccessManager *create(QObject *parent) override { return new RestrictedNetworkAccess(m_server, parent); }

private:
    ServerSettings m_server;
};

} // namespace korvane
