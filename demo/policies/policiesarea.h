#pragma once

#include "demo/demoarea.h"
#include "demo/policies/monitoringpolicies.h"
#include "demo/policies/operationalsettings.h"
#include "demo/policies/retention.h"
#include "demo/policies/webfilters.h"

#include <memory>

namespace korvane::demo::policies {

// What the server pushes to agents and guards: monitoring policies, website and application filters with
// the guards' reports and approved accounts, operational settings and agent releases, and retention.
class PoliciesArea : public DemoArea {
public:
    explicit PoliciesArea(DemoContext &context);
    ~PoliciesArea() override;

    void addRoutes(Router &router) override;

    MonitoringPolicies &monitoring() { return m_monitoring; }
    WebFilters &filters() { return m_filters; }
    OperationalSettings &settings() { return m_settings; }
    Retention &retention() { return *m_retention; }

private:
    MonitoringPolicies m_monitoring;
    WebFilters m_filters;
    OperationalSettings m_settings;
    std::unique_ptr<Retention> m_retention;
};

} // namespace korvane::demo::policies
