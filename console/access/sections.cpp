/*
 * Holds the console's fixed tables of sections and tabs and the pure rules built on them: lookups
 * by id, path or name, role and level labels, parsing of the server's per-tab entries, and the
 * choice of allowed sections. allowedSections starts from the role's own list and removes the
 * sections whose tab is set to None. It then returns the rest in the order of the section table.
 */
#include "console/access/sections.h"

#include <QJsonObject>

namespace korvane::access {

const QList<Section> &sections()
{
    // Built once, on first call. Its order is the sidebar order that allowedSections returns.
    static const QList<Section> all{
        {QStringLiteral("dashboard"), QStringLiteral("Dashboard"), QStringLiteral("/")},
        {QStringLiteral("live"), QStringLiteral("Live Monitoring"), QStringLiteral("/live")},
        {QStringLiteral("vms"), QStringLiteral("Virtual Machines"), QStringLiteral("/vms")},
        {QStringLiteral("employees"), QStringLiteral("Employees"), QStringLiteral("/employees")},
        {QStringLiteral("messages"), QStringLiteral("Messages"), QStringLiteral("/messages")},
        {QStringLiteral("recordings"), QStringLiteral("Recordings"), QStringLiteral("/recordings")},
        {QStringLiteral("screenshots"), QStringLiteral("Screenshots"), QStringLiteral("/screenshots")},
        {QStringLiteral("security"), QStringLiteral("Security Center"), QStringLiteral("/security")},
        {QStringLiteral("logs"), QStringLiteral("Activity Logs"), QStringLiteral("/logs")},
        {QStringLiteral("analytics"), QStringLiteral("Analytics"), QStringLiteral("/analytics")},
        {QStringLiteral("admins"), QStringLiteral("Administrators"), QStringLiteral("/admins")},
        {QStringLiteral("policies"), QStringLiteral("Policies"), QStringLiteral("/policies")},
        {QStringLiteral("korvanedns"), QStringLiteral("KorvaneDNS"), QStringLiteral("/korvanedns")},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings")},
    };
    return all;
}

std::optional<Section> sectionById(const QString &id)
{
    // A linear scan over the fourteen sections; an id that matches none gives nullopt.
    for (const Section &section : sections()) {
        if (section.id == id)
            return section;
    }
    return std::nullopt;
}

QString sectionIdForPath(const QString &path)
{
    // Empty segments are skipped, so "/live/123" and "live" both give "live". "/" and "/unknown"
    // fall back to "dashboard".
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty() && sectionById(segments.first()))
        return segments.first();
    return QStringLiteral("dashboard");
}

QString roleLabel(const QString &role)
{
    if (role == SuperAdministrator)
        return QStringLiteral("Super Administrator");
    if (role == Administrator)
        return QStringLiteral("Administrator");
    if (role == ReadOnlyMonitor)
        return QStringLiteral("Read-Only Monitor");
    return {};
}

bool isManagingRole(const std::optional<QString> &role)
{
    // No role is never managing, and neither are ReadOnlyMonitor or any other role.
    return role && (*role == SuperAdministrator || *role == Administrator);
}

const QList<Tab> &tabs()
{
    // Each tab maps a server tab name to a section id. dashboard, messages, screenshots and
    // korvanedns have no tab, so entries can never hide those four.
    static const QList<Tab> all{
        {QStringLiteral("LiveMonitoring"), QStringLiteral("Live Monitoring"), QStringLiteral("live")},
        {QStringLiteral("VirtualMachines"), QStringLiteral("Virtual Machines"), QStringLiteral("vms")},
        {QStringLiteral("Employees"), QStringLiteral("Employees"), QStringLiteral("employees")},
        {QStringLiteral("Analytics"), QStringLiteral("Analytics"), QStringLiteral("analytics")},
        {QStringLiteral("Logs"), QStringLiteral("Activity Logs"), QStringLiteral("logs")},
        {QStringLiteral("Administrators"), QStringLiteral("Administrators"), QStringLiteral("admins")},
        {QStringLiteral("Security"), QStringLiteral("Security Center"), QStringLiteral("security")},
        {QStringLiteral("Settings"), QStringLiteral("Settings"), QStringLiteral("settings")},
        {QStringLiteral("Policies"), QStringLiteral("Policies"), QStringLiteral("policies")},
        {QStringLiteral("Recordings"), QStringLiteral("Recordings"), QStringLiteral("recordings")},
    };
    return all;
}

std::optional<Tab> tabByName(const QString &name)
{
    for (const Tab &tab : tabs()) {
        if (tab.name == name)
            return tab;
    }
    return std::nullopt;
}

std::optional<TabLevel> tabLevelFromName(const QString &name)
{
    // Only exact, case-sensitive names match; "readonly" gives nullopt.
    if (name == QLatin1String("None"))
        return TabLevel::None;
    if (name == QLatin1String("ReadOnly"))
        return TabLevel::ReadOnly;
    if (name == QLatin1String("ReadWrite"))
        return TabLevel::ReadWrite;
    return std::nullopt;
}

QString tabLevelName(TabLevel level)
{
    switch (level) {
    case TabLevel::None:
        return QStringLiteral("None");
    case TabLevel::ReadOnly:
        return QStringLiteral("ReadOnly");
    case TabLevel::ReadWrite:
        // ReadWrite breaks out to the return after the switch, which also answers "ReadWrite" for
        // any value outside the enum.
        break;
    }
    return QStringLiteral("ReadWrite");
}

QString tabLevelLabel(TabLevel level)
{
    switch (level) {
    case TabLevel::None:
        return QStringLiteral("None");
    case TabLevel::ReadOnly:
        return QStringLiteral("Read");
    case TabLevel::ReadWrite:
        break;
    }
    return QStringLiteral("Read/Write");
}

QList<TabAccess> parseTabAccess(const QJsonArray &entries)
{
    QList<TabAccess> result;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const auto level = tabLevelFromName(entry.value(QStringLiteral("level")).toString());
        const QString tab = entry.value(QStringLiteral("tab")).toString();
        // An entry is kept only with a known level and a non-empty tab name. The name is not
        // checked against the tab table here; allowedSections later ignores names it does not
        // know.
        if (level && !tab.isEmpty())
            result.append({tab, *level});
    }
    return result;
}

namespace {

QStringList sectionsOfRole(const QString &role)
{
    // SuperAdministrator gets every section, taken from the table itself.
    if (role == SuperAdministrator) {
        QStringList all;
        for (const Section &section : sections())
            all.append(section.id);
        return all;
    }
    if (role == Administrator)
        return {QStringLiteral("dashboard"),  QStringLiteral("live"),        QStringLiteral("employees"),
                QStringLiteral("recordings"), QStringLiteral("screenshots"), QStringLiteral("analytics"),
                QStringLiteral("logs"),       QStringLiteral("policies"),    QStringLiteral("korvanedns")};
    if (role == ReadOnlyMonitor)
        return {QStringLiteral("employees"), QStringLiteral("recordings"), QStringLiteral("screenshots"),
                QStringLiteral("analytics"), QStringLiteral("logs")};
    return {};
}

} // namespace

QStringList allowedSections(const std::optional<QString> &role, const QList<TabAccess> &entries)
{
    if (!role)
        return {};
    QStringList allowed = sectionsOfRole(*role);
    for (const TabAccess &entry : entries) {
        // Only None entries act. ReadOnly or ReadWrite never add a section the role lacks: an
        // Administrators entry at ReadWrite gives an Administrator no admins section.
        if (entry.level != TabLevel::None)
            continue;
        if (const auto tab = tabByName(entry.tab))
            allowed.removeAll(tab->section);
    }
    // The role's list keeps its own order, which for Administrator differs from the sidebar's; show
    // them in sidebar order.
    QStringList ordered;
    // Filtering the table rather than sorting keeps sidebar order. The Administrator list has
    // analytics before logs, but the result has logs before analytics.
    for (const Section &section : sections()) {
        if (allowed.contains(section.id))
            ordered.append(section.id);
    }
    return ordered;
}

} // namespace korvane::access
