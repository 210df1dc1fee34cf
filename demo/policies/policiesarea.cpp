/*
 * Builds the four policy components from the shared context and registers all of their routes on
 * one router.
 */
#include "demo/policies/policiesarea.h"

namespace korvane::demo::policies {

PoliciesArea::PoliciesArea(DemoContext &context)
    : m_monitoring(context.auth, context.estate, context.records, context.audit),
      m_filters(context.auth, context.estate, m_monitoring, context.audit),
      m_settings(context.auth, context.estate, context.audit),
      m_retention(std::make_unique<Retention>(context.auth, context.estate, context.media, context.audit))
{}

PoliciesArea::~PoliciesArea() = default;

void PoliciesArea::addRoutes(Router &router)
{
    m_monitoring.addRoutes(router);
    m_filters.addRoutes(router);
    m_settings.addRoutes(router);
    m_retention->addRoutes(router);
}

} // namespace korvane::demo::policies
