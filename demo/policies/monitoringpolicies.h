#pragma once

#include "demo/authservice.h"
#include "demo/estaterecords.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

namespace korvane::demo {
class AuditTrail;
}

namespace korvane::demo::policies {

// One stored monitoring policy: the 19 switches, its revision and whose it is (empty: the global one).
struct MonitoringPolicy {
    QMap<QString, bool> toggles;
    int version = 0;
    QDateTime updatedUtc;
    QString virtualMachineId;

    QJsonObject toJson() const;
};

// The switch names, in the console's order.
const QStringList &toggleKeys();
// The built-in defaults a never-saved policy carries.
QMap<QString, bool> defaultToggles();

// The global monitoring policy and the workstations' own policies. The maintenance list of the estate
// records is derived from the effective policies after every change.
class MonitoringPolicies {
public:
    MonitoringPolicies(AuthService &auth, Estate &estate, EstateRecords &records, AuditTrail &audit);

    void addRoutes(Router &router);

    const MonitoringPolicy &global() const { return m_global; }
    // The workstation's own policy, or null when it follows the global one.
    const MonitoringPolicy *own(const QString &virtualMachineId) const;
    const MonitoringPolicy &effective(const QString &virtualMachineId) const;
    // For tests: stores a workstation's own policy as if another administrator had saved it.
    void setOwn(const QString &virtualMachineId, const QMap<QString, bool> &toggles);

private:
    HttpResponse readGlobal(const HttpRequest &request);
    HttpResponse saveGlobal(const HttpRequest &request);
    HttpResponse readEffective(const HttpRequest &request, const QString &id);
    HttpResponse saveOwn(const HttpRequest &request, const QString &id);
    void refreshMaintenance();

    AuthService &m_auth;
    Estate &m_estate;
    EstateRecords &m_records;
    AuditTrail &m_audit;
    MonitoringPolicy m_global;
    QHash<QString, MonitoringPolicy> m_own;
};

} // namespace korvane::demo::policies
