/*
 * Field validators and display helpers for the enrolment form and the certificate list. Each
 * validator returns an error message, or an empty string when the value is acceptable. The choice
 * lists are built once and handed out by reference. The certificate helpers turn server values
 * into a badge, a short thumbprint and a masked password.
 */
#include "console/workstations/enrolmentrules.h"

#include "console/ui/formats.h"

namespace korvane::workstations {

const QStringList &departmentChoices()
{
    // A function-local static built on first call; the returned reference stays valid for the rest
    // of the program.
    static const QStringList list = {
        QStringLiteral("Engineering"), QStringLiteral("Design"),    QStringLiteral("QA"),
        QStringLiteral("Finance"),     QStringLiteral("Operations"), QStringLiteral("Marketing"),
        QStringLiteral("HR"),          QStringLiteral("Sales"),     QStringLiteral("Legal"),
        QStringLiteral("IT"),
    };
    return list;
}

const QStringList &operatingSystemChoices()
{
    static const QStringList list = {QStringLiteral("Windows 11 Pro"), QStringLiteral("Windows 10 Pro"),
                                     QStringLiteral("macOS Ventura"), QStringLiteral("Ubuntu 22.04 LTS")};
    return list;
}

QString employeeNameError(const QString &name)
{
    // A whitespace-only name counts as empty.
    return name.trimmed().isEmpty() ? QStringLiteral("Employee name is required") : QString();
}

QString workEmailError(const QString &email)
{
    const QString trimmed = email.trimmed();
    // Checks only that the trimmed text is non-empty and holds an '@' somewhere: "a@b" passes,
    // "name" fails.
    return trimmed.isEmpty() || !trimmed.contains(QLatin1Char('@')) ? QStringLiteral("Valid email is required")
                                                                     : QString();
}

QString vmNameError(const QString &vmName)
{
    return vmName.trimmed().isEmpty() ? QStringLiteral("VM name is required") : QString();
}

QString tailscaleAddressError(const QString &address)
{
    // Blank input is checked first, so it gets the "required" message rather than the range
    // message.
    if (address.trimmed().isEmpty())
        return QStringLiteral("Tailscale IP is required");
    if (!isTailscaleAddress(address))
        return QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)");
    return {};
}

CertificateBadge certificateBadge(const QString &status, const QString &expiresUtc, const QDateTime &now)
{
    const QDateTime expires = format::parseServerTime(expiresUtc);
    // A missing or unparseable expiry never counts as expired; an expiry equal to now already
    // does.
    const bool expired = expires.isValid() && expires <= now;
    if (status == QLatin1String("Active") && !expired)
        return {QStringLiteral("Active"), QStringLiteral("success"), true};
    if (expired)
        return {QStringLiteral("Expired"), QStringLiteral("danger"), false};
    // Any status other than "Active" that has not expired shows as Revoked, e.g. "Pending" with a
    // future expiry.
    return {QStringLiteral("Revoked"), QStringLiteral("danger"), false};
}

QString shortThumbprint(const QString &thumbprint)
{
    // The ellipsis is always appended, even to short input: "AB" gives "AB…".
    return thumbprint.left(16) + QStringLiteral("…");
}

QString maskedPassword(const QString &password)
{
    // One mask character per password character, capped at 12, so a 20-character password shows 12
    // marks and an empty one shows none.
    return QString(qMin<qsizetype>(password.size(), 12), QChar(0x2022));
}

bool canSaveUninstallPassword(const QString &text)
{
    // Leading and trailing whitespace does not count: "  abc  " has 3 characters and fails.
    return text.trimmed().size() >= 6;
}

} // namespace korvane::workstations
