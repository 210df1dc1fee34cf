#pragma once

#include "demo/demoarea.h"
#include "demo/httpmessage.h"

#include <QDateTime>

namespace korvane::demo {

struct Administrator;
struct Workstation;

// What the workstation panel changes on the server: forcing an agent offline, the registered Tailscale
// address, and dismissing an identity warning. Every change is audited against the workstation, so it
// shows in the panel's Activity.
class WorkstationPanelArea : public DemoArea {
public:
    explicit WorkstationPanelArea(DemoContext &context);

    void addRoutes(Router &router) override;

    // An agent's check-in reporting these comma-separated addresses. From the registered address it
    // verifies the workstation (`tailscaleVerifiedUtc`); from anywhere else it raises a "Mismatch"
    // warning, or "NotReported" when it reports none. False for an unknown workstation.
    bool checkIn(const QString &id, const QString &reportedAddresses);

    static const QString WarningChangedCode;

private:
    HttpResponse disconnect(const HttpRequest &request, const QString &id);
    HttpResponse setAddress(const HttpRequest &request, const QString &id);
    HttpResponse dismiss(const HttpRequest &request, const QString &id);
    // The workstation when the caller may see it and holds one of `roles`; otherwise the refusal.
    Workstation *target(const HttpRequest &request, const QString &id, const QStringList &roles,
                        const QString &refusedText, HttpResponse *refusal, Administrator **caller);
    void audit(const QString &type, const Administrator &actor, const QString &virtualMachineId,
               const QString &summary, const HttpRequest &request);

    DemoContext &m_context;
};

} // namespace korvane::demo
