#pragma once

#include <QDateTime>

namespace korvane::demo {

class Estate;
struct EstateRecords;
class MediaStore;

// Adds violations beside the estate's hand-made few so that every type, every severity and every mark
// shows: a DNS block with its policy, a timed lockout, one with the real screenshot taken when it was
// detected, an unknown type; then `generated` more, spread over the estate (for large lists).
void seedViolations(EstateRecords &records, const Estate &estate, MediaStore &media, const QDateTime &now,
                    int generated);

} // namespace korvane::demo
