#pragma once

#include "demo/demoarea.h"
#include "demo/portal/employeesessions.h"
#include "demo/router.h"

#include <QJsonObject>

#include <functional>

namespace korvane::demo {

class ActivitySamples;
class Estate;
struct Workstation;

// The employee portal's server side: registration by workstation code, password reset and change, the
// own profile with its photo and consents, the work summary and calendar from the activity samples, and
// breaks on the employee's own workstation.
class PortalApi : public DemoArea {
public:
    // What the portal needs from the simulated agents: breaks go through the simulation so the hub
    // announces them (BreakChanged), consents reach the next stream ticket.
    struct Agents {
        std::function<bool(const QString &vmId, int plannedSeconds)> startBreak;
        std::function<bool(const QString &vmId)> endBreak;
        std::function<void(const QString &vmId, bool audio, bool remoteControl, bool microphone)> consentsChanged;
    };

    explicit PortalApi(DemoContext &context);

    void addRoutes(Router &router) override;
    // The workstations' seeded consents stay until the employee changes one; then all three follow.
    void setAgents(Agents agents);
    EmployeeSessions &sessions() { return m_sessions; }

    // Test hooks: the reset link a mail would carry (empty for an unknown address), and approving a
    // self-registered account.
    QString issueResetToken(const QString &email, int lifetimeSeconds = 3600);
    bool approve(const QString &email);

    static constexpr int MinimumPasswordLength = 12;

private:
    HttpResponse registerAccount(const HttpRequest &request);
    HttpResponse resetPassword(const HttpRequest &request);
    HttpResponse me(const HttpRequest &request);
    HttpResponse saveProfile(const HttpRequest &request);
    HttpResponse saveAvatar(const HttpRequest &request);
    HttpResponse changePassword(const HttpRequest &request);
    HttpResponse signOut(const HttpRequest &request);
    HttpResponse summary(const HttpRequest &request);
    HttpResponse calendar(const HttpRequest &request);
    HttpResponse activeBreak(const HttpRequest &request);
    HttpResponse startBreak(const HttpRequest &request);
    HttpResponse endBreak(const HttpRequest &request);
    HttpResponse setConsent(const HttpRequest &request, const QString &kind);

    Workstation *workstationOf(const Employee &employee) const;
    void seedAccounts(const DemoSettings &settings);

    Organisation &m_organisation;
    Estate &m_estate;
    const ActivitySamples &m_activity;
    EmployeeSessions m_sessions;
    Agents m_agents;
};

// Checks a profile photo: null, or a JPEG, PNG or WebP `data:` address of at most 512 KB that decodes.
// Returns the refusal text, empty when acceptable.
QString avatarProblem(const QJsonValue &avatarUrl);

} // namespace korvane::demo
