#pragma once

#include "console/workstations/breaks.h"
#include "console/workstations/identitywarning.h"
#include "console/workstations/workstationrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

/// The workstation panel's pure rules: relative times, the presence line, the footer, who may manage
/// each tab, the overview's rows and the metrics cards.
namespace korvane::workstations {

/// "—" without a time or with an unparsable one; otherwise "{s} s ago", "{m} min ago", "{h} h ago" or
/// "{d} d ago", counted down from whole seconds since then (a future time reads "0 s ago").
QString relativeTimeText(const std::optional<QString> &utc, const QDateTime &now);

/// The line under the header's status row.
struct PresenceLine {
    bool visible = false;
    QString text;         // "Live Monitoring Active", "Monitoring System Active" or the unavailable text
    bool live = false;    // red, pulsing
    bool unavailable = false;
    QString viewers;      // "{n} viewer(s)", empty for none
    bool operator==(const PresenceLine &) const = default;
};

/// Shown for a connected workstation only; a failure shows only while no answer is known.
PresenceLine presenceLineOf(WorkstationStatus shownStatus, const std::optional<PresenceInfo> &presence,
                            bool failed);

struct FooterButton {
    QString text;
    bool enabled = false;
    bool operator==(const FooterButton &) const = default;
};
/// "Open Live Stream" (connected), "Connecting…" or "Offline" (both disabled).
FooterButton footerButtonOf(WorkstationStatus shownStatus);

/// Roles as the server names them.
inline const QString SuperAdministratorRole = QStringLiteral("SuperAdministrator");
inline const QString AdministratorRole = QStringLiteral("Administrator");

struct PanelRights {
    bool superAdministrator = false;
    bool administrator = false; // Super Administrator or Administrator
    bool manageGuard = false;   // holds ManageGitHubGuard
    bool deleteRecordings = false;
};
PanelRights panelRightsOf(const QString &role, bool manageGuard, bool deleteRecordings);

struct PanelTab {
    QString id;
    QString label;
};
/// The eleven tabs in order, labels with each word capitalised ("Time Limits").
const QList<PanelTab> &panelTabs();
/// The may-manage flag handed to a tab's view.
bool mayManageTab(const QString &tabId, const PanelRights &rights);

/// "VM SPECIFICATIONS" rows `[{label, value}]`; `shownAddress` is the address saved in this panel,
/// else the record's.
QVariantList machineFactRows(const WorkstationRecord &record, const QString &shownAddress,
                               const QString &lastHeartbeat);
/// "SECURITY" rows `[{label, value, good}]`, the binding row last.
QVariantList securityRows(const WorkstationRecord &record, WorkstationStatus shownStatus,
                          const SecurityRow &binding);

/// The Metrics tab's three cards `[{title, reading: {...}, showEnds}]` for a connected workstation.
QVariantList metricCards(const WorkstationRecord &record);
/// "VM is connecting…" or "VM is offline" under "Metrics unavailable".
QString metricsUnavailableText(WorkstationStatus shownStatus);
/// The "STREAM QUALITY" rows: the panel runs no viewing session, so every live figure reads "—".
QVariantList streamQualityRows(const WorkstationRecord &record);

/// "Permanently removes {vm} and its monitoring data …".
QString deleteMachineText(const QString &vm);

} // namespace korvane::workstations
