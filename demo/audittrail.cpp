/*
 * Keeps audit events newest first, giving each event an id and a time on insertion when it has
 * none.
 */
#include "demo/audittrail.h"

#include <algorithm>

namespace korvane::demo {

const AuditEvent &AuditTrail::append(AuditEvent event)
{
    // Generated ids count up from audit-1 and advance only when an id is generated.
    if (event.id.isEmpty())
        event.id = QStringLiteral("audit-%1").arg(m_nextId++);
    if (!event.atUtc.isValid())
        event.atUtc = QDateTime::currentDateTimeUtc();
    // Newest first; seeded history may arrive in any order.
    const auto at = std::upper_bound(m_events.begin(), m_events.end(), event,
                                     [](const AuditEvent &a, const AuditEvent &b) { return a.atUtc > b.atUtc; });
    // upper_bound with ">" puts a new event after existing events with the same time, so among
    // equal times the earlier append stays first.
    return *m_events.insert(at, std::move(event));
}

} // namespace korvane::demo
