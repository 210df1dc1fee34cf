#pragma once

#include <QDateTime>

namespace korvane::demo {

class AuditTrail;
class Estate;
class Organisation;

// Fills the trail with `count` events spread over the 30 days before `now`, every event type at least
// once (when `count` allows), the administrators as actors and the workstations as subjects.
void seedAuditTrail(AuditTrail &trail, const Organisation &organisation, const Estate &estate,
                    const QDateTime &now, int count);

} // namespace korvane::demo
