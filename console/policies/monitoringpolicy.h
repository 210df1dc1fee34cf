#pragma once

#include "console/net/apiresponse.h"
#include "console/net/jsonreader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace korvane::policies {

/// One monitoring switch as the editors show it.
struct ToggleInfo {
    QString key;
    QString label;
    QString description;
    bool sensitive = false;
};

struct ToggleGroup {
    QString title;
    QList<ToggleInfo> toggles;
};

/// The 19 switches in their five groups, in display order.
const QList<ToggleGroup> &toggleGroups();
/// The 19 keys in display order.
const QStringList &toggleKeys();
/// `maintenanceMode` is a state, never counted as a capability.
inline const QString MaintenanceKey = QStringLiteral("maintenanceMode");
constexpr int CapabilityTotal = 18;

using Toggles = QMap<QString, bool>;

/// A monitoring policy record: switches, revision, and whose it is (empty: the global one).
struct MonitoringPolicy {
    Toggles toggles;
    int version = 0;
    QDateTime updatedUtc;
    QString virtualMachineId;
};

/// Reads a policy record. Every one of the 19 switches must be there as a boolean and `version` a whole
/// number; anything less is a failed read, so that no save ever sends a switch that was not read.
JsonRead<MonitoringPolicy> readMonitoringPolicy(const ApiResponse &response, const QString &fallback);
std::optional<MonitoringPolicy> monitoringPolicyFrom(const QJsonObject &object);

/// The switches as the save call sends them (all 19 members).
QJsonObject togglesJson(const Toggles &toggles);
/// How many of the 18 capabilities are on.
int capabilityCount(const Toggles &toggles);
/// Whether the number of differing keys is non-zero.
bool togglesDiffer(const Toggles &a, const Toggles &b);
/// Maintenance mode on together with a protection it suspends: the save must be confirmed first.
bool needsMaintenanceConfirmation(const Toggles &toggles);

inline const QString MaintenanceConfirmation = QStringLiteral(
    "Maintenance mode is ON. It releases any tamper lock on this machine and suppresses new ones, so Anti-Tamper / "
    "Violation lockout will NOT protect it while maintenance mode stays on. Save anyway?");

} // namespace korvane::policies
