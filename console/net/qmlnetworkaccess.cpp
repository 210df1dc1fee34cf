/*
 * Gives every QML engine a network access manager that lets a request through only when allows()
 * accepts its address. createRequest asks allows() about each request and turns a refused one into
 * a request that cannot reach the network, so the view gets a failed reply.
 */
#include "console/net/qmlnetworkaccess.h"

#include "console/net/logging.h"

namespace korvane {

RestrictedNetworkAccess::RestrictedNetworkAccess(ServerSettings server, QObject *parent)
    : QNetworkAccessManager(parent), m_server(std::move(server))
{
}

bool RestrictedNetworkAccess::allows(const QUrl &url) const
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("data"))
        return true;
    const QUrl base = m_server.baseUrl();
    return scheme == base.scheme() && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(scheme == QLatin1String("https") ? 443 : 80) ==
               base.port(base.scheme() == QLatin1String("https") ? 443 : 80);
}

QNetworkReply *RestrictedNetworkAccess::createRequest(Operation op, const QNetworkRequest &request, QIODevice *data)
{
    if (allows(request.url()))
        return QNetworkAccessManager::createRequest(op, request, data);
    qCWarning(lcNet).noquote() << "refused a view's request to" << request.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    // An address of no known scheme: the reply fails at once, without touching the network.
    QNetworkRequest refused(request);
    refused.setUrl(QUrl(QStringLiteral("refused:")));
    return QNetworkAccessManager::createRequest(op, refused, nullptr);
}

} // namespace korvane
