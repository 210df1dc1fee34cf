#pragma once

#include "console/workstations/workstationstatus.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace korvane::workstations {

/// One monitor of a workstation.
struct DisplayInfo {
    QString id;
    int displayIndex = 0;
    QString friendlyName;
    int width = 0;
    int height = 0;
    bool operator==(const DisplayInfo &) const = default;
};

/// The identity warning the server raised about a workstation's network address.
struct TailscaleMismatch {
    QString addresses;
    /// "Mismatch", "NotReported" or "NotRegistered"; nothing for any other value.
    std::optional<QString> verdict;
    QString atUtc;
    bool refused = false;
    std::optional<QString> dismissedUtc;
    bool operator==(const TailscaleMismatch &) const = default;
};

/// "Never" without a time, else the time in the local zone.
QString lastSeenText(const std::optional<QString> &lastSeenUtc);

/// The console's own record of a workstation, built from the server's record and shared by every view.
struct WorkstationRecord {
    QString id;
    QString employee;
    QString initials;
    QString dept;
    QString email;
    QString vm;
    QString vmId;
    QString ip;
    QString os;
    QString agent;
    WorkstationStatus status = WorkstationStatus::Offline;
    std::optional<QString> captureState;
    std::optional<QString> captureDetail;
    std::optional<double> cpu;
    std::optional<double> ram;
    std::optional<double> net; // never reported
    QString netLabel;
    std::optional<QString> lastSeenUtc;
    QList<DisplayInfo> displays;
    QString enrollmentState;
    std::optional<QString> tailscaleVerifiedUtc;
    std::optional<QString> reportedTailscaleAddresses;
    std::optional<TailscaleMismatch> tailscaleMismatch;

    /// The "Last Seen" text. Made when shown rather than stored: formatting a local time costs more
    /// than applying a whole status event, and most rows are never on screen.
    QString lastSeen() const { return lastSeenText(lastSeenUtc); }

    bool operator==(const WorkstationRecord &) const = default;
};

/// First letters of the first two single-space-separated pieces of the trimmed name, upper-cased;
/// "?" when that gives nothing.
QString initialsOf(const QString &employeeName);

/// The warning from the five `mismatchedTailscale*` fields of a record or event; nothing when
/// `mismatchedTailscaleUtc` is absent or empty.
std::optional<TailscaleMismatch> tailscaleMismatchFrom(const QJsonObject &fields);

/// Maps one server record.
WorkstationRecord recordFromServer(const QJsonObject &server);

/// The server's key of a record or event; numeric ids are read as their decimal text.
QString idOf(const QJsonObject &object, const QString &key = QStringLiteral("id"));

/// Applies a `VmStatusChanged` payload to a copy of `record`.
WorkstationRecord withStatusEvent(WorkstationRecord record, const QJsonObject &event);

/// Displays and warning as QML sees them.
QVariantList displaysToVariant(const QList<DisplayInfo> &displays);
QVariant mismatchToVariant(const std::optional<TailscaleMismatch> &mismatch);
/// The whole record as a QML object, with the same member names as the model's roles.
QVariantMap recordToVariant(const WorkstationRecord &record);

} // namespace korvane::workstations
