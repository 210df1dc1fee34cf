/*
 * Turns each administrator object listed by the server into the values a table row shows, and
 * keeps counts of active and disabled accounts. ServerListModel holds the items and calls
 * readItems, roleData and roleNames; this class reads fields by name, bounds texts to 200
 * characters, and passes role and status through the administration rules. recount runs after
 * every insert, removal, reset or data change and emits countsChanged only when a number moves.
 */
#include "console/administration/administratorsmodel.h"

#include "console/administration/adminrules.h"
#include "console/ui/formats.h"
#include "console/workstations/workstationrecord.h"

namespace korvane {

AdministratorsModel::AdministratorsModel(QObject *parent) : ServerListModel(parent)
{
    // Any of these four signals can change the statuses behind the counts, so each one triggers a
    // recount.
    connect(this, &QAbstractItemModel::rowsInserted, this, &AdministratorsModel::recount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &AdministratorsModel::recount);
    connect(this, &QAbstractItemModel::modelReset, this, &AdministratorsModel::recount);
    connect(this, &QAbstractItemModel::dataChanged, this, &AdministratorsModel::recount);
}

QHash<int, QByteArray> AdministratorsModel::roleNames() const
{
    QHash<int, QByteArray> names = ServerListModel::roleNames();
    names.insert({
        {DisplayNameRole, "displayName"},
        {EmailRole, "email"},
        {InitialsRole, "initials"},
        {RoleRole, "role"},
        {RoleLabelRole, "roleLabel"},
        {SuperAdministratorRole, "superAdministrator"},
        {StatusRole, "status"},
        {StatusLabelRole, "statusLabel"},
        {StatusToneRole, "statusTone"},
        {OrganizationIdRole, "organizationId"},
        {LastLoginRole, "lastLogin"},
        {CanDisableRole, "canDisable"},
        {CanReenableRole, "canReenable"},
    });
    return names;
}

JsonRead<QJsonArray> AdministratorsModel::readItems(const ApiResponse &response) const
{
    // Fallback is passed as the failure message; "id" and "email" are passed as the keys the read
    // checks for each item.
    return readArray(response, Fallback, {}, {QStringLiteral("id"), QStringLiteral("email")});
}

QVariant AdministratorsModel::roleData(const QJsonObject &item, int role) const
{
    // A missing or non-string field reads as an empty string, and every text is cut to 200
    // characters.
    const auto text = [&item](const char *name) { return boundedText(item.value(QLatin1String(name)).toString(), 200); };
    switch (role) {
    case DisplayNameRole:
        return text("displayName");
    case EmailRole:
        return text("email");
    case InitialsRole:
        return workstations::initialsOf(text("displayName"));
    case RoleRole:
        return text("role");
    case RoleLabelRole:
        return administration::roleLabel(text("role"));
    case SuperAdministratorRole:
        // The comparison is made on the bounded text, so only the exact role string makes the row
        // a super administrator.
        return text("role") == QLatin1String("SuperAdministrator");
    case StatusRole:
        return text("status");
    case StatusLabelRole:
        return administration::statusLabel(text("status"));
    case StatusToneRole:
        return administration::statusTone(text("status"));
    case OrganizationIdRole:
        return text("organizationId");
    case LastLoginRole: {
        const QString last = item.value(QLatin1String("lastLoginUtc")).toString();
        // A missing or empty lastLoginUtc is shown as "Never"; any other value is passed to the
        // shared date formatter.
        return last.isEmpty() ? QStringLiteral("Never") : format::dateTime(last);
    }
    case CanDisableRole:
        return administration::canDisable(text("status"));
    case CanReenableRole:
        return administration::canReenable(text("status"));
    default:
        return {};
    }
}

void AdministratorsModel::recount()
{
    int active = 0;
    int disabled = 0;
    // Locked and unknown statuses count in neither figure: the statuses Active, Locked, Disabled
    // and Active give 2 active and 1 disabled.
    for (const QJsonObject &item : items()) {
        const QString status = item.value(QLatin1String("status")).toString();
        active += status == QLatin1String("Active") ? 1 : 0;
        disabled += status == QLatin1String("Disabled") ? 1 : 0;
    }
    // dataChanged can fire without touching any status, so an unchanged pair emits nothing.
    if (active == m_active && disabled == m_disabled)
        return;
    m_active = active;
    m_disabled = disabled;
    Q_EMIT countsChanged();
}

} // namespace korvane
