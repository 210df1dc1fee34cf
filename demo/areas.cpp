#include "demo/demoarea.h"

namespace korvane::demo {

std::vector<std::unique_ptr<DemoArea>> makeAreas(DemoContext &context)
{
    std::vector<std::unique_ptr<DemoArea>> areas;
    // One line per area: areas.push_back(std::make_unique<SomeArea>(context));
    (void)context;
    return areas;
}

} // namespace korvane::demo
