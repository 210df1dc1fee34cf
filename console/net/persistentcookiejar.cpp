/*
 * Keeps the server's persistent cookies in a secret store under one key, so a sign-in survives a
 * restart. restore reads the stored lines once and adds only cookies the jar lacks. Each change
 * that may alter what persists schedules a save. saveLoop writes the current non-session,
 * unexpired cookies one write at a time, and removes the key when none remain. m_dirty and
 * m_saving tie the two together: a change during a write marks the jar dirty, and the running loop
 * writes again.
 */
#include "console/net/persistentcookiejar.h"

#include "console/net/logging.h"
#include "console/net/secretstore.h"

#include <QDateTime>
#include <QNetworkCookie>

#include <algorithm>

namespace korvane {

PersistentCookieJar::PersistentCookieJar(SecretStore *store, QString key, QObject *parent)
    : QNetworkCookieJar(parent), m_store(store), m_key(std::move(key))
{}

QCoro::Task<> PersistentCookieJar::restore()
{
    // Without a store the jar works as a plain in-memory jar.
    if (!m_store)
        co_return;
    QPointer<PersistentCookieJar> self(this);
    const auto stored = co_await m_store->read(m_key);
    // The jar may be destroyed during the read; a missing stored value also ends here.
    if (!self || !stored)
        co_return;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> cookies = allCookies();
    int restored = 0;
    for (const QByteArray &line : stored->split('\n')) {
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(line)) {
            // Session cookies, expired cookies and cookies without a domain are not restored.
            if (cookie.isSessionCookie() || cookie.expirationDate() <= now || cookie.domain().isEmpty())
                continue;
            // A cookie already in the jar, for example one set while the read was pending, wins
            // over a stored one with the same name, domain and path.
            const bool known = std::any_of(cookies.begin(), cookies.end(), [&](const QNetworkCookie &c) {
                return c.hasSameIdentifier(cookie);
            });
            if (!known) {
                cookies.append(cookie);
                ++restored;
            }
        }
    }
    setAllCookies(cookies);
    qCDebug(lcNet) << "restored" << restored << "stored cookies";
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    // A server removes a cookie by sending it already expired; the base class then drops it and
    // reports no addition, so any cookie in the list can mean a change of what persists.
    if (!cookieList.isEmpty())
        scheduleSave();
    return changed;
}

bool PersistentCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    // Session cookies are never stored, so deleting one needs no save.
    if (deleted && !cookie.isSessionCookie())
        scheduleSave();
    return deleted;
}

QByteArray PersistentCookieJar::persistentCookies() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArrayList lines;
    for (const QNetworkCookie &cookie : allCookies()) {
        if (!cookie.isSessionCookie() && cookie.expirationDate() > now)
            lines.append(cookie.toRawForm(QNetworkCookie::Full));
    }
    // One raw cookie per line, which is the split restore expects.
    return lines.join('\n');
}

void PersistentCookieJar::scheduleSave()
{
    if (!m_store)
        return;
    m_dirty = true;
    // A running loop sees m_dirty on its next pass, so only one loop writes at a time.
    if (!m_saving)
        saveLoop();
}

// Writes one after another, each with the jar's latest content, so an older write can never land
// after a newer one.
QCoro::Task<> PersistentCookieJar::saveLoop()
{
    QPointer<PersistentCookieJar> self(this);
    m_saving = true;
    while (m_dirty) {
        m_dirty = false;
        const QByteArray content = persistentCookies();
        const bool ok =
            content.isEmpty() ? co_await m_store->remove(m_key) : co_await m_store->write(m_key, content);
        // The jar may have been destroyed during the write; then no member is touched.
        if (!self)
            co_return;
        if (!ok)
            qCWarning(lcNet) << "could not save the server's cookies; the sign-in will not survive a restart";
    }
    m_saving = false;
    // saved fires once per loop, after the last write, even when a write failed.
    Q_EMIT saved();
}

} // namespace korvane
