/*
 * Signs and checks HS256 tokens of the form header.claims.signature, each part base64url without
 * padding. sign always writes an HS256/JWT header. verify splits the token, requires that
 * algorithm, checks the MAC over the first two parts exactly as received, and only then decodes
 * the claims and compares exp with the caller's clock in seconds.
 */
#include "demo/jwt.h"

#include "demo/passwords.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace korvane::demo {

namespace {
constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray mac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

std::optional<QJsonObject> decodeObject(const QByteArray &part)
{
    // With the abort flag set, invalid characters make decoding fail instead of being skipped, so
    // a damaged part is refused rather than read as something else.
    const auto decoded =
        QByteArray::fromBase64Encoding(part, Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}
} // namespace

QByteArray JwtSigner::sign(const QJsonObject &claims) const
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QByteArray signingInput = QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(Base64Url) +
                                    '.' +
                                    QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(Base64Url);
    // The MAC covers the encoded text, not the JSON objects, so any verifier must hash the
    // received parts as they are.
    return signingInput + '.' + mac(m_key, signingInput).toBase64(Base64Url);
}

std::optional<QJsonObject> JwtSigner::verify(const QByteArray &token, qint64 nowSeconds) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto header = decodeObject(parts[0]);
    // Only our own algorithm: a token that names another one (or "none") is refused outright.
    if (!header || header->value(QStringLiteral("alg")).toString() != QStringLiteral("HS256"))
        return std::nullopt;
    const auto signature =
        QByteArray::fromBase64Encoding(parts[2], Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    // The MAC is recomputed over the received header and claims text; re-serializing the decoded
    // JSON could change the bytes and the result.
    if (!signature || !equalSecrets(*signature, mac(m_key, parts[0] + '.' + parts[1])))
        return std::nullopt;
    const auto claims = decodeObject(parts[1]);
    if (!claims)
        return std::nullopt;
    const QJsonValue exp = claims->value(QStringLiteral("exp"));
    // exp must be a number strictly later than now. With exp 1000 and now 1000 the token is
    // already refused, and a missing exp is refused too.
    if (!exp.isDouble() || exp.toDouble() <= static_cast<double>(nowSeconds))
        return std::nullopt;
    return claims;
}

} // namespace korvane::demo
