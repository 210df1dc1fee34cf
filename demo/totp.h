#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane::demo {

// Time-based one-time codes as authenticator apps make them: HMAC-SHA-1, 30-second steps, 6 digits.
namespace totp {

std::optional<QByteArray> decodeBase32(const QString &text);
QString encodeBase32(const QByteArray &bytes);
QString code(const QByteArray &secret, qint64 unixSeconds);
// Accepts the current step and one step either side, for clocks that drift a little.
bool verify(const QByteArray &secret, const QString &candidate, qint64 unixSeconds);

} // namespace totp
} // namespace korvane::demo
