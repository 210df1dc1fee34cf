/*
 * Issues refresh credentials made from 32 bytes of randomBytes as unpadded URL-safe base64, and
 * stores each under its SHA-256 digest with its owner and expiry. consume and revoke look entries
 * up by digest; revokeAllOf removes them by owner.
 */
#include "demo/refreshtokens.h"

#include "demo/passwords.h"

#include <QCryptographicHash>

namespace korvane::demo {

namespace {
QByteArray digest(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}
} // namespace

QByteArray RefreshTokens::issue(const QString &administratorId, qint64 nowMs)
{
    const QByteArray token =
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_entries.insert(digest(token), Entry{administratorId, nowMs + m_lifetimeMs});
    return token;
}

std::optional<QString> RefreshTokens::consume(const QByteArray &token, qint64 nowMs)
{
    if (token.isEmpty())
        return std::nullopt;
    // take removes the entry before the checks, so an expired credential is gone too; an unknown
    // digest yields a default Entry, whose empty id is refused.
    const auto entry = m_entries.take(digest(token));
    if (entry.administratorId.isEmpty() || entry.expiresMs <= nowMs)
        return std::nullopt;
    return entry.administratorId;
}

void RefreshTokens::revoke(const QByteArray &token)
{
    m_entries.remove(digest(token));
}

void RefreshTokens::revokeAllOf(const QString &administratorId)
{
    m_entries.removeIf([&](const auto &it) { return it.value().administratorId == administratorId; });
}

} // namespace korvane::demo
