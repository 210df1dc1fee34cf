/*
 * Builds the list of areas whose routes the server answers, each constructed over the same shared
 * context. The order of the returned list is the order of the push_back calls below.
 */
#include "demo/demoarea.h"
#include "demo/policies/policiesarea.h"
#include "demo/messaging/supportmessages.h"
#include "demo/portal/portalapi.h"

#include "demo/dnsfilter/dnsfilterarea.h"
#include "demo/administration/administrationarea.h"
#include "demo/activity/activityroutes.h"
#include "demo/security/securityarea.h"
#include "demo/analytics/analyticsarea.h"
#include "demo/workstations/panelarea.h"
#include "demo/enrolment/enrolmentarea.h"
#include "demo/software/softwarearea.h"
#include "demo/timelimits/timelimitsarea.h"
#include "demo/employees/employeeaccountsarea.h"

namespace korvane::demo {

std::vector<std::unique_ptr<DemoArea>> makeAreas(DemoContext &context)
{
    std::vector<std::unique_ptr<DemoArea>> areas;
    // One line per area.
    areas.push_back(std::make_unique<AdministrationArea>(context));
    areas.push_back(std::make_unique<SecurityArea>(context));
    areas.push_back(std::make_unique<ActivityRoutes>(context));
    areas.push_back(std::make_unique<policies::PoliciesArea>(context));
    areas.push_back(std::make_unique<DnsFilterArea>(context));
    areas.push_back(std::make_unique<AnalyticsArea>(context));
    areas.push_back(std::make_unique<WorkstationPanelArea>(context));
    areas.push_back(std::make_unique<EnrolmentArea>(context));
    areas.push_back(std::make_unique<SoftwareArea>(context));
    areas.push_back(std::make_unique<TimeLimitsArea>(context));
    // The employee portal, and support messaging, which knows the portal's signed-in employees.
    auto portal = std::make_unique<PortalApi>(context);
    // Support messaging and employee accounts get the portal's sessions before the portal is moved
    // into the list. Moving the unique_ptr does not move the PortalApi object, so what sessions()
    // handed out still belongs to the same portal.
    areas.push_back(std::make_unique<SupportMessages>(context, portal->sessions()));
    areas.push_back(std::make_unique<EmployeeAccountsArea>(context, portal->sessions()));
    // After this move portal is null, so this has to be its last use.
    areas.push_back(std::move(portal));
    return areas;
}

} // namespace korvane::demo
