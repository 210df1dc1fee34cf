/*
 * Connects a web-engine profile used for single sign-on to the console's API client. A handler for
 * the console's own URL scheme fails every request made on that scheme, and when the address is
 * the return address it reports it through the returned signal. A listener on the profile's cookie
 * store copies each cookie that belongs to the API server into the client's network cookie jar.
 * setProfile moves both the handler and the listener from the old profile to the new one.
 */
#include "console/auth/ssobrowserbridge.h"

#include "console/net/apiclient.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QQuickWebEngineProfile>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace korvane::auth {

// The handler is owned by the bridge but installed on whichever profile the bridge currently has.
class SsoBrowserBridge::SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    explicit SchemeHandler(SsoBrowserBridge *bridge) : QWebEngineUrlSchemeHandler(bridge), m_bridge(bridge) {}

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        // Nothing is loaded from the console's address inside the view; the console takes over.
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        // The signal is queued, so it is emitted after requestStarted has returned to the web
        // engine; with the bridge as the context object, nothing runs if the bridge is gone.
        if (isReturnAddress(url))
            QMetaObject::invokeMethod(m_bridge, [bridge = m_bridge, url] { Q_EMIT bridge->returned(url); },
                                      Qt::QueuedConnection);
    }

private:
    QPointer<SsoBrowserBridge> m_bridge;
};

void SsoBrowserBridge::registerScheme()
{
    QWebEngineUrlScheme scheme(Scheme);
    // Host syntax lets isReturnAddress read "app" as the URL's host.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

SsoBrowserBridge::SsoBrowserBridge(QObject *parent) : QObject(parent), m_handler(new SchemeHandler(this)) {}

SsoBrowserBridge::~SsoBrowserBridge()
{
    // The handler is uninstalled only if the profile still exists; the QPointer is null once the
    // profile is gone.
    if (m_profile)
        m_profile->removeUrlSchemeHandler(m_handler);
}

bool SsoBrowserBridge::isReturnAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String(Scheme) && url.host() == QLatin1String("app");
}

void SsoBrowserBridge::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void SsoBrowserBridge::setProfile(QQuickWebEngineProfile *profile)
{
    if (m_profile == profile)
        return;
    if (m_profile) {
        m_profile->removeUrlSchemeHandler(m_handler);
        // This removes every connection from the old cookie store to this bridge, which is the
        // cookie listener attached below.
        disconnect(m_profile->cookieStore(), nullptr, this, nullptr);
    }
    m_profile = profile;
    if (m_profile) {
        m_profile->installUrlSchemeHandler(Scheme, m_handler);
        // Only the server's own cookies cross over: the identity provider's stay in the view.
        connect(m_profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [this](const QNetworkCookie &cookie) {
                    if (!m_api)
                        return;
                    const QUrl server = m_api->server().baseUrl();
                    QNetworkCookie copy = cookie;
                    // A cookie without a domain is treated as the server's own.
                    if (copy.domain().isEmpty())
                        copy.setDomain(server.host());
                    // A leading dot is ignored before the suffix test. For example, with server
                    // host "api.example.com", the domain ".example.com" becomes "example.com" and
                    // matches, so the cookie is copied, while "idp.other.net" does not match.
                    if (!copy.domain().isEmpty() && server.host().endsWith(copy.domain().mid(copy.domain().startsWith(QLatin1Char('.')) ? 1 : 0)))
                        m_api->network()->cookieJar()->insertCookie(copy);
                });
    }
    Q_EMIT profileChanged();
}

} // namespace korvane::auth
