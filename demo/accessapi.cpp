/*
 * Serves two routes for the signed-in administrator: the access level of each named tab, and the
 * administrator's capability list. Each handler first asks signedInAdministrator for the caller
 * and returns its refusal response when there is none.
 */
#include "demo/accessapi.h"

#include "demo/apiguard.h"

#include <QJsonArray>

namespace korvane::demo {

void AccessApi::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/tab-permissions/me"),
                  [this](const HttpRequest &r, const QStringList &) { return tabLevels(r); });
    router.answer("GET", QStringLiteral("/api/administrators/me/capabilities"),
                  [this](const HttpRequest &r, const QStringList &) { return capabilities(r); });
}

HttpResponse AccessApi::tabLevels(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    QJsonArray entries;
    // One entry per name from tabNames, in that order, each with the administrator's level for it.
    for (const QString &tab : tabNames()) {
        entries.append(QJsonObject{{QStringLiteral("tab"), tab},
                                   {QStringLiteral("level"), administrator->levelOf(tab)}});
    }
    return HttpResponse::json(200, entries);
}

HttpResponse AccessApi::capabilities(const HttpRequest &request)
{
    // Counted before the sign-in check, so refused reads add to the count too.
    ++m_capabilityReads;
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // The role itself holds every capability.
    const QStringList names =
        administrator->isSuperAdministrator() ? capabilityNames() : administrator->capabilities;
    // A super administrator gets the full capabilityNames list whatever its own stored list holds.
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("capabilities"), QJsonArray::fromStringList(names)}});
}

} // namespace korvane::demo
