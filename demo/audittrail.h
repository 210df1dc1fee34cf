#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvane::demo {

// One entry of the server's audit trail.
struct AuditEvent {
    QString id;
    QDateTime atUtc;
    QString type;
    QString actorId;
    QString actorEmail;
    QString actorName;
    QString virtualMachineId;
    QString result = QStringLiteral("Success"); // Success, Failure or Denied
    QString summary;
    QJsonObject details;
};

// The organisation's audit trail, shared by every area of the demo: each records what it does here.
class AuditTrail {
public:
    // Fills in the id and the time when they are empty.
    const AuditEvent &append(AuditEvent event);
    // Newest first.
    const QList<AuditEvent> &events() const { return m_events; }
    void clear() { m_events.clear(); }

private:
    QList<AuditEvent> m_events;
    quint64 m_nextId = 1;
};

} // namespace korvane::demo
