#include "demo/demoarea.h"

#include "demo/administration/administrationarea.h"

namespace korvane::demo {

std::vector<std::unique_ptr<DemoArea>> makeAreas(DemoContext &context)
{
    std::vector<std::unique_ptr<DemoArea>> areas;
    // One line per area.
    areas.push_back(std::make_unique<AdministrationArea>(context));
    return areas;
}

} // namespace korvane::demo
