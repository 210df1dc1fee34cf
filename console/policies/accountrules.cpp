/*
 * Normalises what the user typed into a login, checks its shape, and gives the first reason, if
 * any, that it cannot join a list.
 */
#include "console/policies/accountrules.h"

#include <QRegularExpression>

namespace korvane::policies {

QString normaliseLogin(const QString &typed)
{
    QString login = typed.trimmed();
    static const QStringList prefixes = {QStringLiteral("https://github.com/"), QStringLiteral("http://github.com/"),
                                         QStringLiteral("github.com/"), QStringLiteral("@")};
    for (const QString &prefix : prefixes) {
        if (login.startsWith(prefix, Qt::CaseInsensitive)) {
            login.remove(0, prefix.size());
            break;
        }
    }
    while (login.endsWith(QLatin1Char('/')))
        login.chop(1);
    return login.toLower();
}

bool isValidLogin(const QString &login)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9](?:-?[a-z0-9])*$"));
    // The size test runs first. The pattern rejects a leading, trailing or doubled hyphen: "a-b"
    // passes, while "a--b" and "-ab" fail.
    return login.size() >= 1 && login.size() <= 39 && pattern.match(login).hasMatch();
}

QString loginProblem(const QString &login, const QStringList &approved)
{
    if (login.isEmpty())
        return QStringLiteral("Type a GitHub username.");
    // normaliseLogin strips only a leading "@", so an "@" found here sits inside the text, as in
    // an email address.
    if (login.contains(QLatin1Char('@')))
        return QStringLiteral("That looks like an email address. Use the GitHub username (e.g. octocat).");
    if (!isValidLogin(login))
        return QStringLiteral("Not a valid GitHub username: letters, numbers and single hyphens, up to 39 characters.");
    // This is an exact, case-sensitive comparison against the entries of approved.
    if (approved.contains(login))
        return QStringLiteral("%1 is already approved.").arg(login);
    return {};
}

} // namespace korvane::policies
