#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace korvane::demo {

class ActivitySamples;
class AuditTrail;
class AuthService;
class Estate;
struct EstateRecords;
class HubServer;
class MediaStore;
class Organisation;
class Router;
struct DemoSettings;

// What every area of the demo server may read and change: the one organisation they all share.
struct DemoContext {
    DemoSettings &settings;
    Organisation &organisation;
    AuthService &auth;
    Estate &estate;
    EstateRecords &records;
    MediaStore &media;
    HubServer &hub;
    AuditTrail &audit;
    ActivitySamples &activity;
    // Sends a hub event about a workstation to every administrator who may see it.
    std::function<int(const QString &event, const QJsonObject &argument, const QString &virtualMachineId)> publish;
};

// One area of the server (violations, policies, DNS filtering…): its own state, seeded from the shared
// organisation, and its routes.
class DemoArea {
public:
    virtual ~DemoArea() = default;
    virtual void addRoutes(Router &router) = 0;
};

// Every area, in the order their routes are added (demo/areas.cpp: one line each).
std::vector<std::unique_ptr<DemoArea>> makeAreas(DemoContext &context);

} // namespace korvane::demo
