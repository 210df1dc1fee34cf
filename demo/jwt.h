#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace korvane::demo {

// HS256 JSON Web Tokens: signing the access tokens and checking the ones that come back.
class JwtSigner {
public:
    explicit JwtSigner(QByteArray key) : m_key(std::move(key)) {}

    QByteArray sign(const QJsonObject &claims) const;
    // The claims of a token with a valid signature whose `exp` lies in the future; nothing otherwise.
    std::optional<QJsonObject> verify(const QByteArray &token, qint64 nowSeconds) const;

private:
    QByteArray m_key;
};

} // namespace korvane::demo
