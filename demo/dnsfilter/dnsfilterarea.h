#pragma once

#include "demo/authservice.h"
#include "demo/demoarea.h"
#include "demo/dnsfilter/dnsstate.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace korvane::demo {

// The demo's DNS filtering service: catalogue, lists, named policies, GitHub, Google Workspace and
// file-transfer controls, events and settings under /api/korvanedns/. Simulated agents look domains up
// now and then, decided by the rules in force.
class DnsFilterArea : public QObject, public DemoArea {
    Q_OBJECT
public:
    explicit DnsFilterArea(DemoContext &context);

    void addRoutes(Router &router) override;

    dns::DnsState &state() { return m_state; }
    // One simulated lookup from a workstation, decided now; returns the event.
    const dns::Event &simulateLookup(const QString &vmId, const QString &domain);
    // Simulated lookups every `ms` milliseconds (0 = off).
    void setSimulationInterval(int ms);
    // How many allow assessments were asked for.
    int assessmentCount() const { return m_assessments; }
    // A failure after this many entries were checked makes the next import fail before it stores anything.
    void failNextImport() { m_failNextImport = true; }

private:
    using Handler = std::function<HttpResponse(const Administrator &, const HttpRequest &, const QStringList &)>;
    void route(Router &router, const QByteArray &method, const QString &pattern, const QString &capability,
               Handler handler);
    void audit(const Administrator &actor, const QString &type, const QString &summary,
               const QJsonObject &details = {});
    bool readScope(const QJsonObject &body, const QList<int> &levels, dns::Scope *scope, HttpResponse *refusal) const;
    QString employeeName(const QString &vmId) const;
    QList<QPair<QString, QString>> assignableEmployees() const;

    void addPolicyRoutes(Router &router);
    void addCatalogRoutes(Router &router);
    void addListRoutes(Router &router);
    void addIntegrationRoutes(Router &router);
    void addEventRoutes(Router &router);

    AuthService &m_auth;
    Estate &m_estate;
    AuditTrail &m_auditTrail;
    dns::DnsState m_state;
    QTimer m_simulation;
    int m_assessments = 0;
    bool m_failNextImport = false;
    int m_simulated = 0;
};

} // namespace korvane::demo
