/*
 * Decodes a token's payload into a JSON object and picks single claims from it. role and subject
 * each parse the token again through payload. Any failed step gives no value rather than an error.
 */
#include "console/net/tokenclaims.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace korvane::tokenclaims {

namespace {

const QLatin1String RoleClaimUri("http://schemas.microsoft.com/ws/2008/06/identity/claims/role");
const QLatin1String
    NameIdentifierClaimUri("http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier");

// A list yields its first element, and any value that is not text gives none; for example,
// ["Admin", "Viewer"] gives "Admin".
std::optional<QString> textOf(QJsonValue value)
{
    if (value.isArray())
        value = value.toArray().first();
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QJsonObject> payload(QStringView token)
{
    // Any third part is ignored; fewer than two parts means there is no payload to read.
    const auto parts = token.split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    const QStringView encoded = parts.at(1);
    // Only the base64url alphabet: QByteArray's decoder would otherwise skip stray characters.
    for (QChar c : encoded) {
        // '=' is let through for padding.
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'=';
        if (!allowed)
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;

    // Any byte sequence that is not valid UTF-8 rejects the payload before JSON parsing; the text
    // is then encoded back to UTF-8 for the parser.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> role(QStringView token)
{
    const auto claims = payload(token);
    if (!claims)
        return std::nullopt;
    QJsonValue value = claims->value(QLatin1String("role"));
    // Only a missing or null short claim falls back to the long name. Any other value, even a
    // number, is used as it stands, and textOf then gives none.
    if (value.isUndefined() || value.isNull())
        value = claims->value(RoleClaimUri);
    return textOf(value);
}

std::optional<QString> subject(QStringView token)
{
    const auto claims = payload(token);
    if (!claims)
        return std::nullopt;
    for (QLatin1String name : {QLatin1String("sub"), QLatin1String("nameid"), NameIdentifierClaimUri}) {
        const QJsonValue value = claims->value(name);
        // The first name present decides. For example, {"sub": 42, "nameid": "x"} gives none, not
        // "x".
        if (!value.isUndefined() && !value.isNull())
            return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace korvane::tokenclaims
