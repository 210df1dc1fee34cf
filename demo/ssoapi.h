#pragma once

#include "demo/authservice.h"
#include "demo/router.h"

#include <QHash>

#include <functional>

namespace korvane::demo {

// Single sign-on: the connection list, the start call and a small identity provider of our own at
// /demo-idp that stands in for the organisation's real one. The provider's "Continue as" answer sets
// the refresh cookie and sends the window back to the console's entry address.
class SsoApi {
public:
    SsoApi(Organisation &organisation, AuthService &auth, QString returnUrl, std::function<QString()> baseUrl)
        : m_organisation(organisation), m_auth(auth), m_returnUrl(std::move(returnUrl)),
          m_baseUrl(std::move(baseUrl))
    {}

    void addRoutes(Router &router);

private:
    HttpResponse connections() const;
    HttpResponse start(const QString &connectionId);
    HttpResponse authorizePage(const HttpRequest &request);
    HttpResponse authorizeAnswer(const HttpRequest &request);
    QByteArray returnAddress(const QString &outcome) const;
    bool stateIsLive(const QByteArray &state);

    Organisation &m_organisation;
    AuthService &m_auth;
    QString m_returnUrl;
    std::function<QString()> m_baseUrl;
    QHash<QByteArray, qint64> m_states; // pending sign-ins and when they lapse
};

} // namespace korvane::demo
