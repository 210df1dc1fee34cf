#include "console/workstations/enrolmentrules.h"

#include "console/ui/formats.h"

namespace korvane::workstations {

namespace {
// One group of the address: 1 to 3 digits, no leading zero unless the group is "0".
std::optional<int> addressGroup(QStringView group)
{
    if (group.isEmpty() || group.size() > 3)
        return std::nullopt;
    for (const QChar c : group) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    if (group.size() > 1 && group.front() == QLatin1Char('0'))
        return std::nullopt;
    const int value = group.toInt();
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}
} // namespace

bool isTailscaleAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QList<QStringView> groups = QStringView(trimmed).split(QLatin1Char('.'));
    if (groups.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = addressGroup(groups.at(i));
        if (!value)
            return false;
        values[i] = *value;
    }
    return values[0] == 100 && values[1] >= 64 && values[1] <= 127;
}

const QStringList &departmentChoices()
{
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
    return name.trimmed().isEmpty() ? QStringLiteral("Employee name is required") : QString();
}

QString workEmailError(const QString &email)
{
    const QString trimmed = email.trimmed();
    return trimmed.isEmpty() || !trimmed.contains(QLatin1Char('@')) ? QStringLiteral("Valid email is required")
                                                                     : QString();
}

QString vmNameError(const QString &vmName)
{
    return vmName.trimmed().isEmpty() ? QStringLiteral("VM name is required") : QString();
}

QString tailscaleAddressError(const QString &address)
{
    if (address.trimmed().isEmpty())
        return QStringLiteral("Tailscale IP is required");
    if (!isTailscaleAddress(address))
        return QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)");
    return {};
}

CertificateBadge certificateBadge(const QString &status, const QString &expiresUtc, const QDateTime &now)
{
    const QDateTime expires = format::parseServerTime(expiresUtc);
    const bool expired = expires.isValid() && expires <= now;
    if (status == QLatin1String("Active") && !expired)
        return {QStringLiteral("Active"), QStringLiteral("success"), true};
    if (expired)
        return {QStringLiteral("Expired"), QStringLiteral("danger"), false};
    return {QStringLiteral("Revoked"), QStringLiteral("danger"), false};
}

QString shortThumbprint(const QString &thumbprint)
{
    return thumbprint.left(16) + QStringLiteral("…");
}

QString maskedPassword(const QString &password)
{
    return QString(qMin<qsizetype>(password.size(), 12), QChar(0x2022));
}

bool canSaveUninstallPassword(const QString &text)
{
    return text.trimmed().size() >= 6;
}

} // namespace korvane::workstations
