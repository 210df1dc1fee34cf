#pragma once

#include <QString>
#include <QStringList>

namespace korvane::policies {

/// A typed or pasted GitHub account as a login: trimmed, without a profile address or "@" in front and
/// trailing slashes, lower-cased.
QString normaliseLogin(const QString &typed);
/// 1 to 39 lower-case letters, digits and single hyphens, beginning with a letter or digit, no trailing
/// or doubled hyphen.
bool isValidLogin(const QString &login);
/// Why a normalised login cannot be added to `approved`, or empty.
QString loginProblem(const QString &login, const QStringList &approved);

} // namespace korvane::policies
