#pragma once

#include "demo/demoarea.h"
#include "demo/estaterecords.h"
#include "demo/router.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>

#include <functional>
#include <memory>

namespace korvane::demo {

struct Administrator;

// One app of a workstation's software inventory.
struct InstalledApp {
    QString id;
    QString name;
    QString publisher;
    QString version;
    QDateTime firstSeenUtc;
    QDateTime removedUtc; // invalid while installed
    bool fromBaseline = true;

    QJsonObject toJson() const;
};

// What the agents hold back for a decision (installs and archive uploads) and the software they report:
// per-workstation inventories of 80 to 200 apps with today's changes, install decisions that add the app,
// held files in every status, new holds over time.
class SoftwareArea : public DemoArea {
public:
    explicit SoftwareArea(DemoContext &context);
    ~SoftwareArea() override;

    void addRoutes(Router &router) override;
    void setClock(std::function<QDateTime()> now);

    // Test hooks.
    // A new held file on the workstation (what an employee's upload attempt does); returns its id.
    QString holdFile(const QString &vmId, const QString &fileName, qint64 sizeBytes, const QString &site);
    // The server's own changes to an approved file: sent once, or not used within the day.
    bool markUsed(const QString &transferId);
    bool expire(const QString &transferId);
    // A new install held on the workstation; returns its id.
    QString holdInstall(const QString &vmId, const QString &processName);
    const QList<InstalledApp> &inventory(const QString &vmId);
    // The status of an install request ("Pending", "Approved", "Denied"), empty when unknown.
    QString installStatus(const QString &requestId) const;
    const FileTransferRequest *transfer(const QString &id) const;

private:
    HttpResponse installRequests(const HttpRequest &request, const QString &vmId);
    HttpResponse software(const HttpRequest &request, const QString &vmId);
    HttpResponse daily(const HttpRequest &request, const QString &vmId);
    HttpResponse decideInstall(const HttpRequest &request, const QString &requestId, bool approve);
    HttpResponse transfers(const HttpRequest &request, const QString &vmId);
    HttpResponse decideTransfer(const HttpRequest &request, const QString &requestId, bool approve);

    Workstation *visible(const HttpRequest &request, const QString &vmId, HttpResponse *refusal,
                         Administrator **administrator = nullptr);
    Administrator *manager(const HttpRequest &request, HttpResponse *refusal);
    QList<InstalledApp> &appsOf(const QString &vmId);
    void seedRecords();
    QString snapshotOf(const QString &vmId, int nth);
    void holdSomethingNew();
    QDateTime now() const { return m_now(); }

    DemoContext &m_context;
    std::function<QDateTime()> m_now;
    QHash<QString, QList<InstalledApp>> m_apps; // made on first use
    QList<InstallRequest> m_decidedInstalls;
    QHash<QString, QString> m_installStatus; // decided request id -> status
    quint64 m_nextId = 5000;
    std::unique_ptr<QTimer> m_holds;
};

} // namespace korvane::demo
