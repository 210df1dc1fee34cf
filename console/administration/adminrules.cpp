/*
 * Stateless rules that the administration screens share: labels, tones and numeric codes for the
 * role and status strings, the add dialog's grant lists and placement notes, the field checks of
 * both dialogs, and the header and footer wording. Every function compares exact, case-sensitive
 * strings and falls back to "Unknown", "neutral", an empty result or -1 for anything it does not
 * know. Nothing here holds state or talks to the server.
 */
#include "console/administration/adminrules.h"


namespace korvane::administration {

namespace {
const QString SuperAdministrator = QStringLiteral("SuperAdministrator");
const QString Administrator = QStringLiteral("Administrator");
const QString ReadOnlyMonitor = QStringLiteral("ReadOnlyMonitor");
} // namespace

QString roleLabel(const QString &role)
{
    if (role == SuperAdministrator)
        return QStringLiteral("Super Administrator");
    if (role == Administrator)
        return QStringLiteral("Administrator");
    if (role == ReadOnlyMonitor)
        return QStringLiteral("Read-Only Monitor");
    return QStringLiteral("Unknown");
}

QString statusLabel(const QString &status)
{
    // A known status is returned unchanged as its own label.
    if (status == QLatin1String("Active") || status == QLatin1String("Disabled") || status == QLatin1String("Locked"))
        return status;
    return QStringLiteral("Unknown");
}

QString statusTone(const QString &status)
{
    if (status == QLatin1String("Active"))
        return QStringLiteral("success");
    if (status == QLatin1String("Disabled"))
        return QStringLiteral("error");
    if (status == QLatin1String("Locked"))
        return QStringLiteral("warning");
    return QStringLiteral("neutral");
}

int roleCode(const QString &role)
{
    // The three known roles map to 0, 1 and 2 in order from the most to the least access.
    if (role == SuperAdministrator)
        return 0;
    if (role == Administrator)
        return 1;
    if (role == ReadOnlyMonitor)
        return 2;
    return -1;
}

QStringList roleGrants(const QString &role)
{
    // Each role string must match exactly; "superadministrator" gets no grants.
    if (role == SuperAdministrator)
        return {QStringLiteral("View all VMs"), QStringLiteral("Manage administrators"),
                QStringLiteral("Access security settings"), QStringLiteral("Export audit logs"),
                QStringLiteral("Enable/disable controls")};
    if (role == Administrator)
        return {QStringLiteral("View assigned VMs"), QStringLiteral("Access activity logs"),
                QStringLiteral("View security status")};
    if (role == ReadOnlyMonitor)
        return {QStringLiteral("View assigned VMs only"), QStringLiteral("No settings access")};
    return {};
}

QString placementNote(const QString &role)
{
    if (role == SuperAdministrator)
        return QStringLiteral("Super Administrators are cross-tenant and aren't scoped to an organisation.");
    // Every role other than SuperAdministrator, including an unknown one, gets the scoping note.
    return QStringLiteral("Scope this admin to a tenant. You can change it any time from the Access action.");
}

NewAdministratorErrors checkNewAdministrator(const QString &name, const QString &email, const QString &password)
{
    NewAdministratorErrors errors;
    if (name.trimmed().isEmpty())
        errors.name = QStringLiteral("Full name is required");
    const QString trimmedEmail = email.trimmed();
    // The email check only requires a non-empty trimmed text containing '@', so "a@" passes.
    if (trimmedEmail.isEmpty() || !trimmedEmail.contains(QLatin1Char('@')))
        errors.email = QStringLiteral("Valid email is required");
    // The password is not trimmed and its length counts UTF-16 units, so spaces count toward the
    // eight.
    if (password.size() < 8)
        errors.password = QStringLiteral("Min 8 characters");
    return errors;
}

QString checkNewPassword(const QString &password, const QString &confirmation)
{
    // Length is checked first, so a short password that also differs from its confirmation reports
    // only "Min 8 characters".
    if (password.size() < 8)
        return QStringLiteral("Min 8 characters");
    if (password != confirmation)
        return QStringLiteral("Passwords don't match");
    return {};
}

QString headerLine(int active, int disabled, int organisations)
{
    // Only the organisation word is pluralised: (3, 1, 1) gives "3 active · 1 disabled · 1
    // organisation".
    return QStringLiteral("%1 active · %2 disabled · %3 %4")
        .arg(active)
        .arg(disabled)
        .arg(organisations)
        .arg(organisations == 1 ? QStringLiteral("organisation") : QStringLiteral("organisations"));
}

QString footerText(int total)
{
    // Zero is plural: 0 gives "0 administrators total".
    return total == 1 ? QStringLiteral("1 administrator total")
                      : QStringLiteral("%1 administrators total").arg(total);
}

bool canDisable(const QString &status)
{
    // A locked account can be neither disabled nor re-enabled, because each check accepts exactly
    // one status.
    return status == QLatin1String("Active");
}

bool canReenable(const QString &status)
{
    return status == QLatin1String("Disabled");
}

} // namespace korvane::administration
