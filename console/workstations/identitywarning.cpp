#include "console/workstations/identitywarning.h"

#include "console/ui/formats.h"

namespace korvane::workstations {

std::optional<IdentityVerdict> verdictOf(const WorkstationRecord &record)
{
    const auto &warning = record.tailscaleMismatch;
    if (!warning || warning->dismissedUtc)
        return std::nullopt;
    const QString verdict = warning->verdict.value_or(
        warning->addresses.isEmpty() ? QStringLiteral("NotReported") : QStringLiteral("Mismatch"));
    if (verdict == QLatin1String("Mismatch"))
        return IdentityVerdict::Impersonation;
    if (record.tailscaleVerifiedUtc) {
        const QDateTime verified = format::parseServerTime(*record.tailscaleVerifiedUtc);
        const QDateTime raised = format::parseServerTime(warning->atUtc);
        if (verified.isValid() && (!raised.isValid() || verified > raised))
            return std::nullopt;
    }
    if (verdict == QLatin1String("NotRegistered"))
        return IdentityVerdict::NotRegistered;
    return IdentityVerdict::NotReporting;
}

std::optional<IdentityChip> identityChipOf(const WorkstationRecord &record)
{
    const auto verdict = verdictOf(record);
    if (!verdict)
        return std::nullopt;
    switch (*verdict) {
    case IdentityVerdict::Impersonation: {
        const QString addresses = record.tailscaleMismatch->addresses;
        const QString seen = addresses.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(addresses);
        return IdentityChip{
            QStringLiteral("IP MISMATCH"), QStringLiteral("danger"),
            QStringLiteral("A different computer%1 tried to connect as %2 — open the VM for details")
                .arg(seen, record.vmId)};
    }
    case IdentityVerdict::NotRegistered:
        return IdentityChip{
            QStringLiteral("NO TAILSCALE IP"), QStringLiteral("warning"),
            QStringLiteral("No Tailscale IP registered — %1's computer could not be verified. Open "
                           "the VM for details")
                .arg(record.vmId)};
    case IdentityVerdict::NotReporting:
        break;
    }
    return IdentityChip{
        QStringLiteral("IP UNVERIFIED"), QStringLiteral("warning"),
        QStringLiteral("Agent reported no Tailscale IP — %1's computer could not be verified. Open the "
                       "VM for details")
            .arg(record.vmId)};
}

} // namespace korvane::workstations
