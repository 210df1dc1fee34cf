#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvane {

/// Reads claims out of a JSON Web Token without verifying it: the server verifies every call, the
/// console only needs the role and subject to shape its views.
namespace tokenclaims {

/// The payload (second dot-separated part, base64url, UTF-8 JSON object), or none when any step fails.
std::optional<QJsonObject> payload(QStringView token);

/// `role`, else the identity role claim; the first element when the value is a list; text only.
std::optional<QString> role(QStringView token);

/// `sub`, else `nameid`, else the identity name-identifier claim; text only.
std::optional<QString> subject(QStringView token);

} // namespace tokenclaims
} // namespace korvane
