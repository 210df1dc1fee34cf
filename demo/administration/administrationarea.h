#pragma once

#include "demo/demoarea.h"
#include "demo/httpmessage.h"

#include <QList>
#include <QString>

namespace korvane::demo {

struct Administrator;

// The organisation's tenants as the administrators' screens list them.
struct Tenant {
    QString id;
    QString name;
};

// Administrator accounts: the list, new accounts, password resets, disabling and re-enabling, and the
// placement of an administrator in a tenant. Every change is for Super Administrators and is audited.
class AdministrationArea : public DemoArea {
public:
    explicit AdministrationArea(DemoContext &context);
    void addRoutes(Router &router) override;

    const QList<Tenant> &tenants() const { return m_tenants; }

private:
    HttpResponse list(const HttpRequest &request);
    HttpResponse create(const HttpRequest &request);
    HttpResponse resetPassword(const HttpRequest &request, const QString &id);
    HttpResponse disable(const HttpRequest &request, const QString &id);
    HttpResponse reactivate(const HttpRequest &request, const QString &id);
    HttpResponse place(const HttpRequest &request, const QString &id);
    HttpResponse organisations(const HttpRequest &request);

    // The signed-in Super Administrator, or the refusal to send instead.
    Administrator *superAdministrator(const HttpRequest &request, HttpResponse *refusal);
    void audit(const Administrator &actor, const QString &type, const Administrator &subject);

    DemoContext &m_context;
    QList<Tenant> m_tenants;
};

} // namespace korvane::demo
