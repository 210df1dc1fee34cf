#pragma once

#include "demo/demoarea.h"
#include "demo/httpmessage.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace korvane::demo {

struct Administrator;
class HttpResponder;
struct SecurityViolation;

// The security and audit area: clearing violations and timed lockout releases (on the demo's own
// clock, which tests move), the audit trail's seeding, list, filters, search and CSV export.
class SecurityArea : public QObject, public DemoArea {
    Q_OBJECT
public:
    explicit SecurityArea(DemoContext &context);
    ~SecurityArea() override;

    void addRoutes(Router &router) override;

    // The demo's clock for lockout timers; the system clock unless a test sets one.
    void setClock(std::function<QDateTime()> now);
    QDateTime now() const { return m_now(); }
    // Releases every lockout whose timer has run out by now(); returns how many.
    int releaseDue();
    // The next export announces its whole length but stops after this many bytes and drops the
    // connection (the router's fault switch cuts only answers made at once; exports are streamed).
    void cutNextExportAfter(qint64 bytes) { m_cutNextExportAfter = bytes; }

    // Rows written to the socket per event-loop turn while an export streams.
    static constexpr int ExportRowsPerTurn = 2000;
    static constexpr int MaxPageSize = 200;
    static constexpr int MaxTimerMinutes = 7 * 24 * 60;

private:
    HttpResponse clear(const HttpRequest &request, const QString &id);
    HttpResponse lockTimer(const HttpRequest &request, const QString &id);
    HttpResponse auditEvents(const HttpRequest &request);
    void exportAuditEvents(const HttpRequest &request, HttpResponder responder);

    // The violation if the caller may act on it; otherwise the refusal.
    SecurityViolation *actionable(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                                  Administrator **caller);
    bool seesEvent(const Administrator &administrator, const QString &virtualMachineId) const;
    void audit(const QString &type, const Administrator *actor, const QString &virtualMachineId,
               const QString &summary, const HttpRequest *request, const QString &result = QStringLiteral("Success"));
    void armReleaseTimer();

    DemoContext &m_context;
    std::function<QDateTime()> m_now;
    QTimer m_releaseTimer;
    qint64 m_cutNextExportAfter = -1;
};

} // namespace korvane::demo
