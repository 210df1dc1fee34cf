#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace korvane::demo {

// The refresh credentials behind the HttpOnly cookie. Only their SHA-256 digests are kept; every use
// rotates the credential, so a copied old cookie stops working as soon as the owner refreshes.
class RefreshTokens {
public:
    explicit RefreshTokens(qint64 lifetimeMs) : m_lifetimeMs(lifetimeMs) {}

    QByteArray issue(const QString &administratorId, qint64 nowMs);
    // The owner of a valid credential, which is used up by the call.
    std::optional<QString> consume(const QByteArray &token, qint64 nowMs);
    void revoke(const QByteArray &token);
    void revokeAllOf(const QString &administratorId);
    qint64 lifetimeMs() const { return m_lifetimeMs; }

private:
    struct Entry {
        QString administratorId;
        qint64 expiresMs = 0;
    };
    qint64 m_lifetimeMs;
    QHash<QByteArray, Entry> m_entries;
};

} // namespace korvane::demo
