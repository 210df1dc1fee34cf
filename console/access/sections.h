#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// The console's vocabulary of who sees what: sections, roles, tabs with their access levels, and the
/// rules that pick the sections a signed-in administrator may open. Pure functions, no state.
namespace korvane::access {

struct Section {
    QString id;
    QString label;
    QString path;
};

/// Every section, in sidebar order.
const QList<Section> &sections();
std::optional<Section> sectionById(const QString &id);
/// The section named by the first segment of an address path; `dashboard` when none is named.
QString sectionIdForPath(const QString &path);

inline const QString SuperAdministrator = QStringLiteral("SuperAdministrator");
inline const QString Administrator = QStringLiteral("Administrator");
inline const QString ReadOnlyMonitor = QStringLiteral("ReadOnlyMonitor");

/// "Super Administrator", "Administrator", "Read-Only Monitor"; the empty text for an unknown role.
QString roleLabel(const QString &role);
/// SuperAdministrator and Administrator may change things.
bool isManagingRole(const std::optional<QString> &role);

enum class TabLevel { None, ReadOnly, ReadWrite };

struct Tab {
    QString name;
    QString label;
    QString section;
};

/// Every tab, in order.
const QList<Tab> &tabs();
std::optional<Tab> tabByName(const QString &name);
/// "None", "ReadOnly" and "ReadWrite"; nothing for anything else.
std::optional<TabLevel> tabLevelFromName(const QString &name);
QString tabLevelName(TabLevel level);
/// "None", "Read", "Read/Write".
QString tabLevelLabel(TabLevel level);

struct TabAccess {
    QString tab;
    TabLevel level = TabLevel::ReadWrite;
    bool operator==(const TabAccess &) const = default;
};

/// Reads the answer of the access call; entries with an unknown level are skipped.
QList<TabAccess> parseTabAccess(const QJsonArray &entries);

/// The sections the role allows, in sidebar order, minus those whose tab is set to `None`. Levels only
/// ever hide sections; no role or an unknown role allows none.
QStringList allowedSections(const std::optional<QString> &role, const QList<TabAccess> &entries);

} // namespace korvane::access
