#pragma once

#include "demo/authservice.h"
#include "demo/router.h"

namespace korvane::demo {

// The signed-in administrator's own tab levels and capabilities.
class AccessApi {
public:
    explicit AccessApi(AuthService &auth) : m_auth(auth) {}

    void addRoutes(Router &router);

private:
    HttpResponse tabLevels(const HttpRequest &request);
    HttpResponse capabilities(const HttpRequest &request);

    AuthService &m_auth;
};

} // namespace korvane::demo
