/*
 * Turns raw workstation figures into display values. A utilisation percentage becomes text, a bar
 * width, a tone and a verdict. A list of statuses becomes one ranked fleet summary, and a record
 * is matched against search text. The list overload of fleetHealthOf only tallies statuses and
 * hands the counts to the array overload, which holds the rules.
 */
#include "console/workstations/readings.h"

#include "console/ui/formats.h"

#include <cmath>

namespace korvane::workstations {

QVariantMap UtilisationReading::toVariant() const
{
    return {{QStringLiteral("reported"), reported},
            {QStringLiteral("text"), text},
            {QStringLiteral("barPercent"), barPercent},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("verdict"), verdict}};
}

UtilisationReading readUtilisation(std::optional<double> value, double high, double moderate)
{
    // A missing, NaN or infinite value gives the "Not reported" cell with an empty tone and a zero
    // bar.
    if (!value || !std::isfinite(*value))
        return {false, format::unknown(), 0, {}, QStringLiteral("Not reported")};
    // Thresholds compare the rounded value. readCpu(80.4) rounds to 80, which is not above 80, so
    // it reads Moderate; 80.5 rounds to 81 and reads High.
    const long long n = std::llround(*value);
    UtilisationReading reading;
    reading.reported = true;
    reading.text = QStringLiteral("%1%").arg(n);
    // Only the bar is clamped. 120 still reads "120%" with a full bar, and -3 reads "-3%" with an
    // empty bar and Normal.
    reading.barPercent = int(std::clamp<long long>(n, 0, 100));
    if (n > high) {
        reading.tone = QStringLiteral("danger");
        reading.verdict = QStringLiteral("High");
    } else if (n > moderate) {
        reading.tone = QStringLiteral("warning");
        reading.verdict = QStringLiteral("Moderate");
    } else {
        reading.tone = QStringLiteral("info");
        reading.verdict = QStringLiteral("Normal");
    }
    return reading;
}

FleetHealth fleetHealthOf(const QList<WorkstationStatus> &statuses)
{
    std::array<int, 7> counts{};
    // Each status adds one to the slot at its enum value.
    for (WorkstationStatus status : statuses)
        ++counts[size_t(status)];
    return fleetHealthOf(counts);
}

FleetHealth fleetHealthOf(const std::array<int, 7> &counts)
{
    const auto of = [&counts](WorkstationStatus status) { return counts[size_t(status)]; };
    int total = 0;
    for (int c : counts)
        total += c;
    if (total == 0)
        return {QStringLiteral("No VMs enrolled"), QStringLiteral("neutral")};
    const int attention = of(WorkstationStatus::Error) + of(WorkstationStatus::AgentStopped) +
                          of(WorkstationStatus::UpdateRequired);
    const int offline = of(WorkstationStatus::Offline);
    const int connecting = of(WorkstationStatus::Connecting) + of(WorkstationStatus::Reconnecting);
    const int connected = of(WorkstationStatus::Connected);
    // The rules are ranked: any attention status outweighs offline, which outweighs connecting.
    // For example, 2 Error and 3 Offline read "2 need attention" with the danger tone.
    if (attention > 0)
        return {attention == 1 ? QStringLiteral("1 needs attention")
                               : QStringLiteral("%1 need attention").arg(attention),
                QStringLiteral("danger")};
    if (offline > 0)
        return {QStringLiteral("%1 offline").arg(offline), QStringLiteral("warning")};
    if (connecting > 0)
        return {QStringLiteral("%1 connecting").arg(connecting), QStringLiteral("warning")};
    // The healthy count is the Connected slot alone.
    return {connected == 1 ? QStringLiteral("1 VM healthy") : QStringLiteral("%1 VMs healthy").arg(connected),
            QStringLiteral("success")};
}

QString searchNeedle(const QString &searchText)
{
    return searchText.trimmed().toLower();
}

bool matchesSearch(const WorkstationRecord &r, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    const auto has = [&needle](const QString &field) {
        return !field.isEmpty() && field.contains(needle, Qt::CaseInsensitive);
    };
    // The address is compared as it is: it has no letters to fold.
    return has(r.employee) || has(r.vm) || has(r.dept) || has(r.vmId) || has(r.os) ||
           (!r.ip.isEmpty() && r.ip.contains(needle));
}

} // namespace korvane::workstations
