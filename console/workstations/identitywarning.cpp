#include "console/workstations/identitywarning.h"

#include "console/ui/formats.h"

#include <QRegularExpression>

namespace korvane::workstations {

std::optional<IdentityVerdict> verdictOf(const WorkstationRecord &record)
{
    const auto &warning = record.tailscaleMismatch;
    // No warning, or a warning with a dismissal time, yields no verdict whatever it says.
    if (!warning || warning->dismissedUtc)
        return std::nullopt;
    // A warning without a verdict falls back on its addresses: none reported reads as
    // "NotReported", some as "Mismatch". "NotReported", like any other unrecognised string such as
    // "Unknown", ends as NotReporting below.
    const QString verdict = warning->verdict.value_or(
        warning->addresses.isEmpty() ? QStringLiteral("NotReported") : QStringLiteral("Mismatch"));
    // Mismatch returns before the verification check, so a later verification never clears it.
    if (verdict == QLatin1String("Mismatch"))
        return IdentityVerdict::Impersonation;
    if (record.tailscaleVerifiedUtc) {
        const QDateTime verified = format::parseServerTime(*record.tailscaleVerifiedUtc);
        const QDateTime raised = format::parseServerTime(warning->atUtc);
        // The warning counts as cleared when the verification time is readable and either comes
        // after the warning or the warning's own time is unreadable. For example, verified at
        // 10:05 against raised at 10:00 clears it, while verified at 09:55 keeps it. An unreadable
        // verification time always keeps it.
        if (verified.isValid() && (!raised.isValid() || verified > raised))
            return std::nullopt;
    }
    if (verdict == QLatin1String("NotRegistered"))
        return IdentityVerdict::NotRegistered;
    return IdentityVerdict::NotReporting;
}

std::optional<IdentityVerdict> verdictInPanel(const WorkstationRecord &record,
                                              const std::optional<QString> &handledAtUtc)
{
    // The handled time must equal the warning's atUtc text exactly, so a newer warning with
    // another timestamp shows again. A record with no warning falls through to verdictOf, which
    // returns none.
    if (handledAtUtc && record.tailscaleMismatch && record.tailscaleMismatch->atUtc == *handledAtUtc)
        return std::nullopt;
    return verdictOf(record);
}

QString verdictShortText(IdentityVerdict verdict)
{
    switch (verdict) {
    case IdentityVerdict::Impersonation:
        return QStringLiteral("Different computer tried to connect");
    case IdentityVerdict::NotRegistered:
        return QStringLiteral("No Tailscale IP registered");
    case IdentityVerdict::NotReporting:
        break;
    }
    return QStringLiteral("Agent reported no Tailscale IP");
}

std::optional<IdentityChip> identityChipOf(const WorkstationRecord &record)
{
    const auto verdict = verdictOf(record);
    if (!verdict)
        return std::nullopt;
    switch (*verdict) {
    case IdentityVerdict::Impersonation: {
        // The warning is present here because verdictOf returns a verdict only when one exists.
        // The full reported address text goes into the hint, and nothing goes in when that text is
        // empty.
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

bool isTailscaleAddress(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})$"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        numbers[i] = match.captured(i + 1).toInt();
        if (numbers[i] > 255)
            return false;
    }
    return numbers[0] == 100 && numbers[1] >= 64 && numbers[1] <= 127;
}

QString tailscaleAddressRuleText()
{
    return QStringLiteral("Enter a Tailscale IP between 100.64.0.0 and 100.127.255.255.");
}

std::optional<QString> pickedAddress(const QString &addresses)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    for (const QString &piece : addresses.split(QLatin1Char(','))) {
        const QString candidate = piece.trimmed();
        if (dotted.match(candidate).hasMatch())
            return candidate;
    }
    return std::nullopt;
}

QVariantMap IdentityCard::toVariant() const
{
    return {{QStringLiteral("tone"), tone},
            {QStringLiteral("alert"), alert},
            {QStringLiteral("headline"), headline},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("address"), address},
            {QStringLiteral("canDismiss"), canDismiss},
            {QStringLiteral("registerLabel"), registerLabel},
            {QStringLiteral("adoptLabel"), adoptLabel},
            {QStringLiteral("adoptQuestion"), adoptQuestion},
            {QStringLiteral("adoptConfirmLabel"), adoptConfirmLabel}};
}

IdentityCard identityCardOf(const WorkstationRecord &record, IdentityVerdict verdict,
                            const QString &registeredAddress, IdentityCardRights rights)
{
    // A record without a warning gets an empty one, so the card can still be built. It then has no
    // picked address, refused is false, and the time is whatever format::dateTime gives for empty
    // text.
    const TailscaleMismatch warning = record.tailscaleMismatch.value_or(TailscaleMismatch{});
    const QString vmId = record.vmId;
    const QString picked = pickedAddress(warning.addresses).value_or(QString());
    const QString registered = registeredAddress.isEmpty() ? QStringLiteral("(none)") : registeredAddress;
    const QString when = format::dateTime(warning.atUtc);
    // Only the not-reporting and impersonation headlines use this ending. refused decides whether
    // the connection is described as turned away or as only observed.
    const QString ending = warning.refused
                               ? QStringLiteral("and was refused.")
                               : QStringLiteral("and was allowed only because Tailscale binding is in observe "
                                                "mode — it will be refused once enforcement is on.");

    IdentityCard card;
    card.verdict = verdict;
    card.address = picked;
    card.tone = verdict == IdentityVerdict::Impersonation ? QStringLiteral("danger") : QStringLiteral("warning");
    card.alert = verdict == IdentityVerdict::Impersonation;
    switch (verdict) {
    case IdentityVerdict::NotRegistered:
        card.headline = picked.isEmpty()
                            ? QStringLiteral("%1 has no Tailscale IP registered, so its agent cannot be verified")
                                  .arg(vmId)
                            : QStringLiteral("%1 has no Tailscale IP registered, so its agent (%2) cannot be verified")
                                  .arg(vmId, picked);
        card.detail = warning.refused ? QStringLiteral("Its agent is refused until this VM's Tailscale IP is set.")
                                      : QStringLiteral("Set this VM's Tailscale IP so its agent can be accepted.");
        break;
    case IdentityVerdict::NotReporting:
        card.headline = QStringLiteral("An agent that reported no Tailscale IP connected as %1 at %2, %3")
                            .arg(vmId, when, ending);
        card.detail = QStringLiteral(
            "Update the agent on this VM to 1.1.61 or later, and check that Tailscale is connected there.");
        break;
    case IdentityVerdict::Impersonation:
        // This headline quotes every reported address as received, not just the picked one.
        card.headline = QStringLiteral("A different computer (Tailscale IP %1) tried to connect as %2 at %3, %4")
                            .arg(warning.addresses, vmId, when, ending);
        card.detail =
            QStringLiteral("%1 is registered at %2. If that computer is a new machine, register it as a new VM.")
                .arg(vmId, registered);
        break;
    }

    // Dismissal needs Administrator or Super Administrator. The register offer is further limited
    // to impersonation with a picked address.
    card.canDismiss = rights.administrator || rights.superAdministrator;
    if (verdict == IdentityVerdict::Impersonation && !picked.isEmpty() && card.canDismiss)
        card.registerLabel = QStringLiteral("Register %1 as a new VM").arg(picked);
    // Adopting the reported address is offered only to a Super Administrator, only when an address
    // was picked, and never for NotReporting. For impersonation the label names the VM; otherwise
    // it names the new address.
    if (!picked.isEmpty() && rights.superAdministrator && verdict != IdentityVerdict::NotReporting) {
        card.adoptLabel = verdict == IdentityVerdict::Impersonation
                              ? QStringLiteral("This is %1 — update its IP").arg(vmId)
                              : QStringLiteral("Set %1's IP to %2").arg(vmId, picked);
        card.adoptQuestion =
            QStringLiteral("Change %1's registered Tailscale IP from %2 to %3? Only do this if it is the same "
                           "computer and its Tailscale address changed — the computer at %3 will then be "
                           "accepted as %1, and the old address refused.")
                .arg(vmId, registered, picked);
        card.adoptConfirmLabel = QStringLiteral("Yes, use %1").arg(picked);
    }
    return card;
}

bool agentReportsTailscaleAddress(const QString &agentVersion)
{
    static const QRegularExpression version(QStringLiteral("^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"));
    const QRegularExpressionMatch match = version.match(agentVersion.trimmed());
    // A prefix such as "v1.1.61", or a fourth part, fails the shape and counts as older.
    if (!match.hasMatch())
        return false;
    bool ok[3] = {};
    const qlonglong major = match.captured(1).toLongLong(&ok[0]);
    const qlonglong minor = match.captured(2).toLongLong(&ok[1]);
    const qlonglong patch = match.captured(3).toLongLong(&ok[2]);
    // toLongLong fails on a number too large for a qlonglong, so an overlong component also counts
    // as older.
    if (!ok[0] || !ok[1] || !ok[2])
        return false;
    // Compares major, then minor, then patch. "1.1.60" is older; "1.1.61", "1.2.0" and "2.0.0" are
    // not.
    return major > 1 || (major == 1 && (minor > 1 || (minor == 1 && patch >= 61)));
}

QVariantMap SecurityRow::toVariant() const
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("good"), good}};
}

SecurityRow tailscaleBindingRow(const WorkstationRecord &record, std::optional<IdentityVerdict> verdict,
                                const std::optional<QString> &savedAddress, const QString &shownAddress)
{
    const QString label = QStringLiteral("Tailscale Binding");
    // Any verdict makes the row not good. Impersonation gets its own shorter text, and the other
    // verdicts reuse verdictShortText.
    if (verdict) {
        return {label,
                *verdict == IdentityVerdict::Impersonation ? QStringLiteral("Different computer seen")
                                                           : verdictShortText(*verdict),
                false};
    }
    // Verified shows only with a non-empty verification time and no address saved in this panel.
    // After a save, the row falls back to the not-verified text.
    if (record.tailscaleVerifiedUtc && !record.tailscaleVerifiedUtc->isEmpty() && !savedAddress) {
        QString first;
        for (const QString &piece : record.reportedTailscaleAddresses.value_or(QString()).split(QLatin1Char(','))) {
            if (!piece.trimmed().isEmpty()) {
                first = piece.trimmed();
                break;
            }
        }
        return {label, QStringLiteral("Verified · %1").arg(first.isEmpty() ? shownAddress : first), true};
    }
    // Without verification, the text depends on the agent version: from 1.1.61 on, it waits for
    // the agent's next check-in; older or unreadable versions are told to upgrade.
    return {label,
            agentReportsTailscaleAddress(record.agent)
                ? QStringLiteral("Not verified yet (waiting for the agent's next check-in)")
                : QStringLiteral("Not verified yet (needs agent 1.1.61 or later)"),
            false};
}

} // namespace korvane::workstations
