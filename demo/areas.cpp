#include "demo/demoarea.h"
#include "demo/messaging/supportmessages.h"
#include "demo/portal/portalapi.h"

#include "demo/administration/administrationarea.h"

namespace korvane::demo {

std::vector<std::unique_ptr<DemoArea>> makeAreas(DemoContext &context)
{
    std::vector<std::unique_ptr<DemoArea>> areas;
    // One line per area.
    areas.push_back(std::make_unique<AdministrationArea>(context));
    // The employee portal, and support messaging, which knows the portal's signed-in employees.
    auto portal = std::make_unique<PortalApi>(context);
    areas.push_back(std::make_unique<SupportMessages>(context, portal->sessions()));
    areas.push_back(std::move(portal));
    return areas;
}

} // namespace korvane::demo
