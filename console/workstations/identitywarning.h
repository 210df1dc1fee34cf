#pragma once

#include "console/workstations/workstationrecord.h"

#include <optional>

/// How the console reads a workstation's identity warning: the verdict and the table's chip.
namespace korvane::workstations {

enum class IdentityVerdict { Impersonation, NotRegistered, NotReporting };

/// The verdict of a record, or none (no warning, a dismissed one, or one the agent has since cleared by
/// verifying). A "Mismatch" always stands, whatever was verified later.
std::optional<IdentityVerdict> verdictOf(const WorkstationRecord &record);

struct IdentityChip {
    QString text;
    QString tone;
    QString hint;
};

/// "IP MISMATCH", "NO TAILSCALE IP" or "IP UNVERIFIED" with its tone and hint; none without a verdict.
std::optional<IdentityChip> identityChipOf(const WorkstationRecord &record);

} // namespace korvane::workstations
