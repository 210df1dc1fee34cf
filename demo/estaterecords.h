#pragma once

#include "demo/workstations.h"

#include <QStringList>

namespace korvane::demo {

struct SecurityViolation {
    QString id;
    QString virtualMachineId;
    QString type;
    QString severity;
    QString source;
    QString policyLabel;
    QString employeeName;
    QString windowsUser;
    QString detail;
    QString targetUrl;
    QString targetApplication;
    QDateTime detectedUtc;
    bool requiresLockout = false;
    bool violationLockoutEnabled = true;
    bool lockoutInEffect = false;
    QDateTime autoClearUtc; // a timed release is set
    QString screenshotRef;  // the snapshot taken when it was detected
    QDateTime clearedUtc;

    QJsonObject toJson() const;
};

// An install the agent holds until an administrator decides.
struct InstallRequest {
    QString id;
    QString virtualMachineId;
    QString processName;
    QString publisher;
    QString filePath;
    QString employeeName;
    QString windowsUser;
    QDateTime createdUtc;
    QString screenshotRef; // the screen when it was held; empty: none

    QJsonObject toJson() const;
};

// An archive upload the agent holds until an administrator decides.
struct FileTransferRequest {
    QString id;
    QString virtualMachineId;
    QString fileName;
    QString site;
    qint64 sizeBytes = 0;
    QString detectedType;
    QString employeeName;
    QString windowsUser;
    QDateTime createdUtc;
    QString sha256;
    QString status = QStringLiteral("Pending");
    QString screenshotRef; // the screen when it was held; empty: none

    QJsonObject toJson() const;
};

// What the agents report about the estate beside the workstation records: violations, the machines in
// maintenance mode and the decisions they wait for.
struct EstateRecords {
    QList<SecurityViolation> violations;
    QStringList maintenance; // workstation ids
    QList<InstallRequest> installs;
    QList<FileTransferRequest> transfers;

    // Ties the records to the first hand-made workstations that exist in the estate.
    static EstateRecords seed(const Estate &estate, const QDateTime &now);
    // A deleted workstation takes its monitoring data with it.
    void forget(const QString &virtualMachineId);
};

} // namespace korvane::demo
