#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

/// The frame's rules that need no state: which sections the sidebar lists, where the section check
/// sends the frame, the stream window's address, and the estate-wide lists read from the server.
namespace korvane::frame {

/// The sidebar's entries: the allowed sections, with `korvanedns` only while DNS filtering is on.
QStringList visibleSections(const QStringList &allowed, bool dnsFilteringEnabled);

/// The section check: `current` when it is allowed or nothing is allowed, else the first allowed one.
QString checkedSection(const QStringList &allowed, const QString &current);

/// Only these sections take the header's search.
bool searchApplies(const QString &section);

/// The icon of a section in the sidebar (a name of the icon font).
QString sectionIcon(const QString &section);

/// The pop-out stream window's address for one workstation, every value percent-encoded.
// The stream view's address keeps the path it was opened from, so Exit Stream returns there.
QString streamAddress(const QString &vmId, const QString &vmName, const QString &employee,
                      const QString &fromPath = QStringLiteral("/"));

/// Outstanding violations reduced to the workstations they lock out: `{vmId, employeeName}`.
QVariantList lockedOutFrom(const QJsonArray &violations);
/// The maintenance list as `{vmId, employeeName}`.
QVariantList maintenanceFrom(const QJsonArray &entries);
/// Pending installs as `{vmId, employeeName, processName}`.
QVariantList pendingInstallsFrom(const QJsonArray &requests);
/// Pending file transfers as `{vmId, employeeName, fileName, site}`.
QVariantList pendingTransfersFrom(const QJsonArray &requests);
/// The distinct `vmId`s of such a list, in order.
QStringList vmIdsOf(const QVariantList &entries);

} // namespace korvane::frame
