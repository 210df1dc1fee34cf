/*
 * Turns an administrator's change into an audit event carrying the actor's id, email and display
 * name.
 */
#pragma once

#include "demo/audittrail.h"
#include "demo/organisation.h"

namespace korvane::demo::policies {

// Records a successful change an administrator made.
inline void recordChange(AuditTrail &audit, const Administrator &administrator, const QString &type,
                         const QString &virtualMachineId, const QString &summary, const QJsonObject &details = {})
{
    AuditEvent event;
    event.type = type;
    event.actorId = administrator.id;
    event.actorEmail = administrator.email;
    event.actorName = administrator.displayName;
    event.virtualMachineId = virtualMachineId;
    // Always Success, because the handlers in these files call it only after the change is stored.
    event.result = QStringLiteral("Success");
    event.summary = summary;
    event.details = details;
    audit.append(event);
}

} // namespace korvane::demo::policies
