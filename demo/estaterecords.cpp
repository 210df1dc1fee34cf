/*
 * Turns the agents' monitoring records into JSON and builds the demo's starting set of them.
 * EstateRecords::seed attaches fixed violations, one maintenance entry, held installs and one held
 * upload to workstations chosen by position in the estate. It skips any position the estate does
 * not reach, so a small estate gets only part of the set. Each toJson writes its record's fields
 * under fixed keys, with optional text and times passed through textOrNull and timeOrNull. forget
 * undoes the link for a deleted workstation by dropping every record whose virtualMachineId
 * matches.
 */
#include "demo/estaterecords.h"

#include <QCryptographicHash>

namespace korvane::demo {

namespace {
QString windowsUserOf(const QString &employeeName)
{
    const QStringList parts = employeeName.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("KT\\") + parts.first().left(1) + parts.last();
}
} // namespace

QJsonObject SecurityViolation::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("virtualMachineId"), virtualMachineId},
        {QStringLiteral("type"), type},
        {QStringLiteral("severity"), textOrNull(severity)},
        {QStringLiteral("source"), source},
        {QStringLiteral("policyLabel"), textOrNull(policyLabel)},
        {QStringLiteral("employeeName"), textOrNull(employeeName)},
        {QStringLiteral("windowsUser"), textOrNull(windowsUser)},
        {QStringLiteral("detail"), textOrNull(detail)},
        {QStringLiteral("targetUrl"), textOrNull(targetUrl)},
        {QStringLiteral("targetApplication"), textOrNull(targetApplication)},
        {QStringLiteral("detectedUtc"), isoUtc(detectedUtc)},
        {QStringLiteral("screenshotRef"), textOrNull(screenshotRef)},
        {QStringLiteral("requiresLockout"), requiresLockout},
        {QStringLiteral("violationLockoutEnabled"), violationLockoutEnabled},
        {QStringLiteral("lockoutInEffect"), lockoutInEffect},
        {QStringLiteral("autoClearUtc"), timeOrNull(autoClearUtc)},
        {QStringLiteral("clearedUtc"), timeOrNull(clearedUtc)},
    };
}

QJsonObject InstallRequest::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("virtualMachineId"), virtualMachineId},
        {QStringLiteral("processName"), processName},
        {QStringLiteral("publisher"), textOrNull(publisher)},
        {QStringLiteral("filePath"), textOrNull(filePath)},
        {QStringLiteral("employeeName"), textOrNull(employeeName)},
        {QStringLiteral("windowsUser"), textOrNull(windowsUser)},
        {QStringLiteral("createdUtc"), isoUtc(createdUtc)},
        {QStringLiteral("screenshotRef"), textOrNull(screenshotRef)},
    };
}

QJsonObject FileTransferRequest::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("virtualMachineId"), virtualMachineId},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("site"), textOrNull(site)},
        {QStringLiteral("sizeBytes"), sizeBytes},
        {QStringLiteral("detectedType"), textOrNull(detectedType)},
        {QStringLiteral("employeeName"), textOrNull(employeeName)},
        {QStringLiteral("windowsUser"), textOrNull(windowsUser)},
        {QStringLiteral("createdUtc"), isoUtc(createdUtc)},
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("screenshotRef"), textOrNull(screenshotRef)},
        {QStringLiteral("status"), status},
    };
}

EstateRecords EstateRecords::seed(const Estate &estate, const QDateTime &now)
{
    EstateRecords records;
    // Returns null for positions past the end of the estate, and each block below uses that null
    // to decide whether to add its record.
    const auto machine = [&estate](int index) -> const Workstation * {
        return index < estate.size() ? &estate.at(index) : nullptr;
    };
    // Fills the fields every seeded violation shares. It dereferences machine(index) without a
    // check, so it must only be called inside a block that has already confirmed that position
    // exists.
    const auto violation = [&](int index, const char *id, const char *type, const char *severity) {
        SecurityViolation v;
        v.id = QString::fromLatin1(id);
        v.virtualMachineId = machine(index)->id;
        v.type = QString::fromLatin1(type);
        v.severity = QString::fromLatin1(severity);
        v.source = QStringLiteral("Agent");
        v.employeeName = machine(index)->employeeName;
        v.windowsUser = windowsUserOf(v.employeeName);
        return v;
    };

    // Violations are appended in the order of positions 1, 3, 6, 0, so the list order is not the
    // workstation order and the cleared one comes last.
    if (machine(1)) {
        SecurityViolation v = violation(1, "viol-1001", "TamperAttempt", "Critical");
        v.detail =
            QStringLiteral("The monitoring agent service was stopped from an elevated command prompt.");
        v.targetApplication = QStringLiteral("sc.exe");
        v.detectedUtc = now.addSecs(-40 * 60);
        v.requiresLockout = true;
        v.lockoutInEffect = true;
        records.violations.append(v);
    }
    if (machine(3)) {
        SecurityViolation v = violation(3, "viol-1002", "UnauthorizedSite", "Medium");
        v.source = QStringLiteral("KorvaneDns");
        v.policyLabel = QStringLiteral("Standard web policy");
        v.detail = QStringLiteral("A blocked file-sharing site was opened.");
        v.targetUrl = QStringLiteral("https://files.example-share.net/upload");
        v.detectedUtc = now.addSecs(-75 * 60);
        records.violations.append(v);
    }
    if (machine(6)) {
        SecurityViolation v = violation(6, "viol-1003", "TailscaleAddressMismatch", "High");
        v.detail =
            QStringLiteral("The agent connected from addresses that are not registered for this machine.");
        v.detectedUtc = now.addSecs(-25 * 60);
        v.requiresLockout = true;
        // Needs a lockout but has violation lockout switched off, so, unlike viol-1001, no lockout
        // is in effect.
        v.violationLockoutEnabled = false;
        records.violations.append(v);
    }
    if (machine(0)) {
        SecurityViolation v = violation(0, "viol-1000", "PersonalAccountAccess", "Low");
        v.detail = QStringLiteral("A personal mail account was signed in to in the browser.");
        // Detected 26 hours ago and cleared 24 hours ago. It is the only seeded violation with
        // clearedUtc set, so it is the one a cleared=true filter returns.
        v.detectedUtc = now.addSecs(-26 * 3600);
        v.clearedUtc = now.addSecs(-24 * 3600);
        records.violations.append(v);
    }
    // Puts the workstation at position 9 into maintenance mode by its id.
    if (machine(9))
        records.maintenance.append(machine(9)->id);
    if (const Workstation *w = machine(0)) {
        records.installs.append({QStringLiteral("inst-2001"), w->id, QStringLiteral("DbToolSetup-2.8.exe"),
                                 QStringLiteral("Northwind Data Tools"),
                                 QStringLiteral("C:\\Users\\arahman\\Downloads\\DbToolSetup-2.8.exe"),
                                 w->employeeName, windowsUserOf(w->employeeName), now.addSecs(-12 * 60)});
    }
    if (const Workstation *w = machine(7)) {
        // A held install with no publisher, path, employee or account, held for three minutes.
        records.installs.append({QStringLiteral("inst-2002"), w->id, QStringLiteral("setup.exe"), QString(),
                                 QString(), QString(), QString(), now.addSecs(-3 * 60)});
    }
    if (const Workstation *w = machine(6)) {
        FileTransferRequest t;
        t.id = QStringLiteral("xfer-3001");
        t.virtualMachineId = w->id;
        t.fileName = QStringLiteral("q3-forecast.zip");
        t.site = QStringLiteral("files.example-share.net");
        t.sizeBytes = 18874368;
        t.detectedType = QStringLiteral("zip");
        t.employeeName = w->employeeName;
        t.windowsUser = windowsUserOf(w->employeeName);
        t.createdUtc = now.addSecs(-9 * 60);
        // The digest is taken over the file name's UTF-8 bytes, since there is no file content;
        // its hex form is 64 characters.
        t.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(t.fileName.toUtf8(), QCryptographicHash::Sha256).toHex());
        records.transfers.append(t);
    }
    return records;
}

void EstateRecords::forget(const QString &virtualMachineId)
{
    // One generic lambda serves all three record lists, because each element type has a
    // virtualMachineId field. The maintenance list holds bare ids, so it uses removeAll instead.
    const auto sameMachine = [&virtualMachineId](const auto &item) {
        return item.virtualMachineId == virtualMachineId;
    };
    violations.removeIf(sameMachine);
    installs.removeIf(sameMachine);
    transfers.removeIf(sameMachine);
    maintenance.removeAll(virtualMachineId);
}

} // namespace korvane::demo
