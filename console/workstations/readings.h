#pragma once

#include "console/workstations/workstationrecord.h"

#include <QList>

#include <QString>
#include <QVariantMap>
#include <array>

#include <optional>

/// The small pure rules the workstation views share: utilisation cells, the fleet health summary and
/// the table's search.
namespace korvane::workstations {

struct UtilisationReading {
    bool reported = false;
    QString text;       // "{n}%" or "—"
    int barPercent = 0; // 0–100
    QString tone;       // "danger", "warning", "info"; empty when not reported
    QString verdict;    // "High", "Moderate", "Normal", "Not reported"
    QVariantMap toVariant() const;
};

UtilisationReading readUtilisation(std::optional<double> value, double high, double moderate);
inline UtilisationReading readCpu(std::optional<double> value)
{
    return readUtilisation(value, 80, 60);
}
inline UtilisationReading readRam(std::optional<double> value)
{
    return readUtilisation(value, 85, 70);
}

struct FleetHealth {
    QString label;
    QString tone; // "neutral", "danger", "warning", "success"
    bool operator==(const FleetHealth &) const = default;
};

/// The header's one-line summary of the estate; the first matching rule wins.
FleetHealth fleetHealthOf(const QList<WorkstationStatus> &statuses);
/// The same from the number of workstations in each status, indexed by the status's value.
FleetHealth fleetHealthOf(const std::array<int, 7> &countsByStatus);

/// The search text as the table compares it: trimmed and lower-cased.
QString searchNeedle(const QString &searchText);
/// Whether a record matches an already prepared needle; the empty needle matches all.
bool matchesSearch(const WorkstationRecord &record, const QString &needle);

} // namespace korvane::workstations
