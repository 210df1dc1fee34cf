#include "demo/demoarea.h"

#include "demo/administration/administrationarea.h"
#include "demo/analytics/analyticsarea.h"

namespace korvane::demo {

std::vector<std::unique_ptr<DemoArea>> makeAreas(DemoContext &context)
{
    std::vector<std::unique_ptr<DemoArea>> areas;
    // One line per area.
    areas.push_back(std::make_unique<AdministrationArea>(context));
    areas.push_back(std::make_unique<AnalyticsArea>(context));
    return areas;
}

} // namespace korvane::demo
