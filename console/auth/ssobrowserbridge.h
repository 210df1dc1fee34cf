#pragma once

#include "console/net/apiclient.h"

#include <QQuickWebEngineProfile>

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>


namespace korvane {

namespace auth {

/// Joins the single sign-on browser view to the console: the server's cookies that the view
/// receives go into the console's own cookie jar, and the view's return to the console's entry
/// address (`korvaneteam://app/...`) is caught and reported instead of loaded.
class SsoBrowserBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWebEngineProfile *profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)

public:
    /// The scheme of the console's entry address; registered before the application starts.
    static inline const QByteArray Scheme = QByteArrayLiteral("korvaneteam");
    static void registerScheme();

    explicit SsoBrowserBridge(QObject *parent = nullptr);
    ~SsoBrowserBridge() override;

    QQuickWebEngineProfile *profile() const { return m_profile; }
    void setProfile(QQuickWebEngineProfile *profile);
    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);

    /// True for the console's own entry address (what the identity provider returns to).
    static bool isReturnAddress(const QUrl &url);

Q_SIGNALS:
    void profileChanged();
    void apiChanged();
    /// The view was sent back to the console with this address.
    void returned(const QUrl &url);

private:
    class SchemeHandler;
    QPointer<QQuickWebEngineProfile> m_profile;
    QPointer<ApiClient> m_api;
    SchemeHandler *m_handler = nullptr;
};

} // namespace auth
} // namespace korvane
