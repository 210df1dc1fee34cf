#pragma once

#include "demo/apiguard.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QJsonObject>

namespace korvane::demo::policies {

inline bool isManaging(const Administrator &administrator)
{
    return administrator.role == QStringLiteral("SuperAdministrator") ||
           administrator.role == QStringLiteral("Administrator");
}

inline bool holds(const Administrator &administrator, const QString &capability)
{
    return administrator.isSuperAdministrator() || administrator.capabilities.contains(capability);
}

// The workstation the administrator may see, or null with a 404 in `refusal` (an unseen workstation is
// answered as a missing one, so ids of other organisations cannot be probed).
inline Workstation *visibleWorkstation(Estate &estate, const Administrator &administrator, const QString &id,
                                       HttpResponse *refusal)
{
    Workstation *workstation = estate.find(id);
    if (!workstation || !Estate::isVisibleTo(administrator, *workstation)) {
        *refusal = HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
        return nullptr;
    }
    return workstation;
}

// A JSON array of strings, or nothing when the value is anything else.
inline std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        list << v.toString();
    }
    return list;
}

inline QJsonArray toArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &s : list)
        array.append(s);
    return array;
}

} // namespace korvane::demo::policies
