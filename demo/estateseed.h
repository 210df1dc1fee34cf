#pragma once

#include "demo/workstations.h"

#include <vector>

namespace korvane::demo {

// The id of the n-th seeded workstation (from 0), stable for every estate size and seed.
QString seededWorkstationId(int index);

// The hand-made workstations (the first DefaultWorkstationCount), then deterministic generated ones.
std::vector<Workstation> seedEstate(int count, quint32 seed, const QDateTime &now);

} // namespace korvane::demo
