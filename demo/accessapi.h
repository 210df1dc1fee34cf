#pragma once

#include "demo/authservice.h"
#include "demo/router.h"

namespace korvane::demo {

// The signed-in administrator's own tab levels and capabilities.
class AccessApi {
public:
    explicit AccessApi(AuthService &auth) : m_auth(auth) {}

    void addRoutes(Router &router);
    // How many times the capabilities were read: the console reads them once per window.
    int capabilityReads() const { return m_capabilityReads; }

private:
    HttpResponse tabLevels(const HttpRequest &request);
    HttpResponse capabilities(const HttpRequest &request);

    AuthService &m_auth;
    int m_capabilityReads = 0;
};

} // namespace korvane::demo
