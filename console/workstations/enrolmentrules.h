#pragma once

#include "console/workstations/identitywarning.h" // isTailscaleAddress, the one address rule

#include <QDateTime>
#include <QString>
#include <QStringList>

/// The pure rules of adding a workstation and enrolling its agent: the dialog's field checks, the
/// certificate badges and the uninstall password's mask and save rule.
namespace korvane::workstations {

/// The add dialog's lists, in the order they are offered.
const QStringList &departmentChoices();
const QStringList &operatingSystemChoices();
inline const QString DefaultAgentVersion = QStringLiteral("2.4.1");

/// One field's error text; empty when the field passes.
QString employeeNameError(const QString &name);
QString workEmailError(const QString &email);
QString vmNameError(const QString &vmName);
QString tailscaleAddressError(const QString &address);

/// A certificate's badge: its label, its tone and whether it may still be revoked.
struct CertificateBadge {
    QString label;
    QString tone;
    bool canRevoke = false;
};

/// "Active" while the status is "Active" and the expiry has not passed, else "Expired" once the expiry
/// has passed, else "Revoked". An expiry that is missing or unreadable never counts as passed, so an
/// active certificate without one stays "Active" and can be revoked.
CertificateBadge certificateBadge(const QString &status, const QString &expiresUtc, const QDateTime &now);

/// The list's short thumbprint: the first 16 characters followed by "…".
QString shortThumbprint(const QString &thumbprint);

/// One "•" per character of the password, at most 12.
QString maskedPassword(const QString &password);
/// Save is offered only for a trimmed text of at least 6 characters.
bool canSaveUninstallPassword(const QString &text);

} // namespace korvane::workstations
