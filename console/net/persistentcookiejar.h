#pragma once

#include <QNetworkCookieJar>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace korvane {

class SecretStore;

/// The admin client's cookie jar. Session cookies live in memory only; the server's persistent
/// cookies (its refresh cookie) are mirrored into a `SecretStore` after every change and read back at
/// start, so a sign-in survives a restart without the cookie ever touching a plain file.
class PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT

public:
    /// `store` may be null (nothing persists); it must outlive the jar. `key` names the entry.
    PersistentCookieJar(SecretStore *store, QString key, QObject *parent = nullptr);

    /// Adds the stored persistent cookies that have not expired. Await it before the first call.
    QCoro::Task<> restore();

    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

Q_SIGNALS:
    /// A save to the store has finished (tests wait for it).
    void saved();

private:
    QByteArray persistentCookies() const;
    void scheduleSave();
    QCoro::Task<> saveLoop();

    SecretStore *m_store;
    QString m_key;
    bool m_saving = false;
    bool m_dirty = false;
};

} // namespace korvane
