#pragma once

#include "demo/demoarea.h"
#include "demo/demosettings.h"

#include <QJsonObject>
#include <QObject>

#include <memory>

namespace korvane::demo {

class AccessApi;
class ActivitySamples;
class AuditTrail;
class AgentSimulation;
class AuthApi;
class AuthService;
class Estate;
struct EstateRecords;
class FrameApi;
class HttpServer;
class HubServer;
class MediaApi;
class MediaStore;
class Organisation;
class Router;
class SsoApi;
class ViewingService;
class WorkstationsApi;

// The whole demo server: the organisation, its REST endpoints and the hub, on one loopback port.
class DemoServer : public QObject {
    Q_OBJECT
public:
    explicit DemoServer(DemoSettings settings, QObject *parent = nullptr);
    ~DemoServer() override;

    bool start(QString *error);
    quint16 port() const;
    QString baseUrl() const;
    // The line a launcher reads to find the server, followed (unless quiet) by the seeded accounts.
    QString banner() const;
    HubServer &hub() { return *m_hub; }
    AccessApi &access() { return *m_accessApi; }
    // For tests and tools that drive the demo organisation directly.
    Organisation &organisation() { return *m_organisation; }
    Estate &estate() { return *m_estate; }
    EstateRecords &records() { return *m_records; }
    AgentSimulation &simulation() { return *m_simulation; }
    FrameApi &frame() { return *m_frameApi; }
    ViewingService &viewing() { return *m_viewing; }
    MediaStore &media() { return *m_media; }
    AuditTrail &audit() { return *m_audit; }
    ActivitySamples &activity() { return *m_activity; }
    // The routes, and through them the fault switch (`Router::injectFault`).
    Router &router() { return *m_router; }
    // One of the areas made by `makeAreas`; null when there is none of that type.
    template <typename Area>
    Area *area()
    {
        for (const auto &candidate : m_areas) {
            if (auto *found = dynamic_cast<Area *>(candidate.get()))
                return found;
        }
        return nullptr;
    }
    // Sends an event about a workstation to every hub connection whose administrator may see it.
    int publish(const QString &event, const QJsonObject &argument, const QString &virtualMachineId);

private:
    DemoSettings m_settings;
    std::unique_ptr<Organisation> m_organisation;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<AuthApi> m_authApi;
    std::unique_ptr<SsoApi> m_ssoApi;
    std::unique_ptr<Estate> m_estate;
    std::unique_ptr<EstateRecords> m_records;
    std::unique_ptr<WorkstationsApi> m_workstationsApi;
    std::unique_ptr<AccessApi> m_accessApi;
    std::unique_ptr<FrameApi> m_frameApi;
    MediaStore *m_media;
    std::unique_ptr<MediaApi> m_mediaApi;
    HubServer *m_hub;
    AgentSimulation *m_simulation;
    HttpServer *m_http;
    ViewingService *m_viewing;
    std::unique_ptr<AuditTrail> m_audit;
    std::unique_ptr<ActivitySamples> m_activity;
    std::unique_ptr<DemoContext> m_context;
    std::vector<std::unique_ptr<DemoArea>> m_areas;
};

} // namespace korvane::demo
