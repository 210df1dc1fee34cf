#pragma once

#include <QString>
#include <QStringList>

namespace korvane::administration {

/// "Super Administrator", "Administrator", "Read-Only Monitor", else "Unknown".
QString roleLabel(const QString &role);
/// "Active", "Disabled", "Locked", else "Unknown".
QString statusLabel(const QString &status);
/// "success", "error", "warning" for the three states, else "neutral".
QString statusTone(const QString &status);
/// The number the create call sends for a role; -1 for an unknown one.
int roleCode(const QString &role);
/// What the add dialog says a role grants.
QStringList roleGrants(const QString &role);
/// The organisation note under the add dialog's drop-down.
QString placementNote(const QString &role);

/// The add dialog's errors, each empty when its field is fine.
struct NewAdministratorErrors {
    QString name;
    QString email;
    QString password;
    bool any() const { return !name.isEmpty() || !email.isEmpty() || !password.isEmpty(); }
};
NewAdministratorErrors checkNewAdministrator(const QString &name, const QString &email, const QString &password);

/// The reset dialog's error, empty when the two passwords may be sent.
QString checkNewPassword(const QString &password, const QString &confirmation);

/// "{active} active · {disabled} disabled · {n} organisation(s)".
QString headerLine(int active, int disabled, int organisations);
/// "{n} administrator(s) total".
QString footerText(int total);
/// Whether the row offers "Disable" / "Re-enable" (never for a locked or unknown state).
bool canDisable(const QString &status);
bool canReenable(const QString &status);

} // namespace korvane::administration
