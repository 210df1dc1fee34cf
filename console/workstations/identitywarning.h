#pragma once

#include "console/workstations/workstationrecord.h"

#include <QVariantMap>

#include <optional>

/// How the console reads a workstation's identity warning: the verdict, the table's chip, the panel's
/// card with its remedies, the address check and the "Tailscale Binding" row.
namespace korvane::workstations {

enum class IdentityVerdict { Impersonation, NotRegistered, NotReporting };

/// The verdict of a record, or none (no warning, a dismissed one, or one the agent has since cleared by
/// verifying). A "Mismatch" always stands, whatever was verified later.
std::optional<IdentityVerdict> verdictOf(const WorkstationRecord &record);

/// The verdict as one workstation panel sees it: a warning raised at the time the panel already handled
/// (dismissed or fixed there) counts as none; a newer one shows again.
std::optional<IdentityVerdict> verdictInPanel(const WorkstationRecord &record,
                                              const std::optional<QString> &handledAtUtc);

/// "Different computer tried to connect", "No Tailscale IP registered", "Agent reported no Tailscale IP".
QString verdictShortText(IdentityVerdict verdict);

struct IdentityChip {
    QString text;
    QString tone;
    QString hint;
};

/// "IP MISMATCH", "NO TAILSCALE IP" or "IP UNVERIFIED" with its tone and hint; none without a verdict.
std::optional<IdentityChip> identityChipOf(const WorkstationRecord &record);

/// The address check: after trimming, four dot-separated decimal numbers without leading zeros, each
/// 0–255, inside 100.64.0.0/10.
bool isTailscaleAddress(const QString &text);
/// The text shown when an address fails the check (editor and card).
QString tailscaleAddressRuleText();

/// The first comma-separated piece of a warning's addresses that looks like an IPv4 address (four
/// groups of 1–3 digits); none when there is no such piece.
std::optional<QString> pickedAddress(const QString &addresses);

/// What the viewer may do about a warning.
struct IdentityCardRights {
    bool superAdministrator = false;
    bool administrator = false; // Super Administrator or Administrator
};

/// The workstation panel's warning card.
struct IdentityCard {
    IdentityVerdict verdict = IdentityVerdict::NotReporting;
    QString tone;        // "danger" or "warning"
    bool alert = false;  // announced as an alert (impersonation), else as a status
    QString headline;    // the bold sentence
    QString detail;      // the sentence after it
    QString address;     // the picked address, empty when none
    bool canDismiss = false;
    QString registerLabel; // "Register {A} as a new VM", empty when not offered
    QString adoptLabel;    // empty when not offered
    QString adoptQuestion;
    QString adoptConfirmLabel;
    QVariantMap toVariant() const;
};

/// The card for a record whose panel sees `verdict`; `registeredAddress` is the address shown in the
/// panel (the one just saved there, else the record's).
IdentityCard identityCardOf(const WorkstationRecord &record, IdentityVerdict verdict,
                            const QString &registeredAddress, IdentityCardRights rights);

/// Whether an agent version is 1.1.61 or later; a version that is not three whole numbers counts as older.
bool agentReportsTailscaleAddress(const QString &agentVersion);

struct SecurityRow {
    QString label;
    QString value;
    bool good = false;
    QVariantMap toVariant() const;
};

/// The panel's "Tailscale Binding" row. `savedAddress` is the address saved in this panel, if any;
/// `shownAddress` the address the panel shows.
SecurityRow tailscaleBindingRow(const WorkstationRecord &record, std::optional<IdentityVerdict> verdict,
                                const std::optional<QString> &savedAddress, const QString &shownAddress);

} // namespace korvane::workstations
