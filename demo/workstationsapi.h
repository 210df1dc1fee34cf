#pragma once

#include "demo/authservice.h"
#include "demo/estaterecords.h"
#include "demo/router.h"

namespace korvane::demo {

// The workstation list and records, presence, deletion and the break summary.
class WorkstationsApi {
public:
    WorkstationsApi(AuthService &auth, Estate &estate, EstateRecords &records)
        : m_auth(auth), m_estate(estate), m_records(records)
    {}

    void addRoutes(Router &router);

    static constexpr int DefaultPageSize = 50;
    static constexpr int MaxPageSize = 200;

private:
    HttpResponse list(const HttpRequest &request);
    HttpResponse one(const HttpRequest &request, const QString &id);
    HttpResponse presence(const HttpRequest &request, const QString &id);
    HttpResponse remove(const HttpRequest &request, const QString &id);
    HttpResponse breakSummary(const HttpRequest &request);
    // The workstation if the caller may see it; otherwise the refusal (an unseen machine does not exist).
    Workstation *visible(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                         Administrator **caller = nullptr);

    AuthService &m_auth;
    Estate &m_estate;
    EstateRecords &m_records;
};

} // namespace korvane::demo
