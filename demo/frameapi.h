#pragma once

#include "demo/authservice.h"
#include "demo/estaterecords.h"
#include "demo/router.h"

namespace korvane::demo {

// What the console frame reads beside the workstations: the security posture, whether DNS filtering is
// on, and the estate-wide lists it polls (lockouts, maintenance mode, waiting installs and files).
class FrameApi {
public:
    FrameApi(AuthService &auth, Estate &estate, EstateRecords &records, bool dnsFilteringEnabled)
        : m_auth(auth), m_estate(estate), m_records(records), m_dnsFilteringEnabled(dnsFilteringEnabled)
    {}

    void addRoutes(Router &router);
    void setDnsFilteringEnabled(bool enabled) { m_dnsFilteringEnabled = enabled; }

private:
    using Answer = HttpResponse (FrameApi::*)(const Administrator &, const HttpRequest &);
    void addRoute(Router &router, const QString &path, Answer answer);

    HttpResponse posture(const Administrator &administrator, const HttpRequest &request);
    HttpResponse dnsStatus(const Administrator &administrator, const HttpRequest &request);
    HttpResponse violations(const Administrator &administrator, const HttpRequest &request);
    HttpResponse maintenance(const Administrator &administrator, const HttpRequest &request);
    HttpResponse pendingInstalls(const Administrator &administrator, const HttpRequest &request);
    HttpResponse pendingTransfers(const Administrator &administrator, const HttpRequest &request);
    // Whether the administrator may see the workstation with this id (it may have been deleted).
    bool sees(const Administrator &administrator, const QString &virtualMachineId) const;

    AuthService &m_auth;
    Estate &m_estate;
    EstateRecords &m_records;
    bool m_dnsFilteringEnabled;
};

} // namespace korvane::demo
