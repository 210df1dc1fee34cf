#include "console/live/viewingsessioncontroller.h"

namespace korvane::live {

ViewingSessionController::ViewingSessionController(ApiClient *api, QString vmId, QObject *parent)
    : QObject(parent), m_api(api), m_vmId(std::move(vmId))
{
}

void ViewingSessionController::setState(const QString &state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

void ViewingSessionController::requestTicket(std::optional<QString> displayId, std::optional<QString> qualityMode)
{
    if (m_vmId.isEmpty())
        return;
    m_error.clear();
    setState(QStringLiteral("requesting"));
    runRequest(++m_request, std::move(displayId), std::move(qualityMode));
}

QCoro::Task<> ViewingSessionController::runRequest(quint64 request, std::optional<QString> displayId,
                                                   std::optional<QString> qualityMode)
{
    QPointer<ViewingSessionController> self(this);
    const CallResult<StreamTicket> result = co_await requestStreamTicket(m_api, m_vmId, displayId, qualityMode);
    if (!self || request != m_request)
        co_return; // a newer request owns the state now
    if (!result.ok()) {
        m_ticket.reset();
        m_error = result.error.isEmpty() ? TicketFallback : result.error;
        setState(QStringLiteral("denied"));
        co_return;
    }
    m_ticket = result.value;
    m_sessionId = m_ticket->viewingSessionId;
    setState(QStringLiteral("authorized"));
    Q_EMIT authorized();
}

QCoro::Task<> ViewingSessionController::stop(QString reason)
{
    if (m_sessionId.isEmpty())
        co_return;
    const QString sessionId = std::exchange(m_sessionId, QString());
    Q_EMIT stateChanged();
    co_await stopViewingSession(m_api, sessionId, reason);
}

void ViewingSessionController::stopOnUnload(const QString &reason)
{
    if (m_sessionId.isEmpty())
        return;
    const QString sessionId = std::exchange(m_sessionId, QString());
    sendKeepAliveStop(m_api, sessionId, reason);
}

void ViewingSessionController::logEvent(const QString &eventType, std::optional<QJsonObject> metadata)
{
    if (m_sessionId.isEmpty())
        return;
    logViewingSessionEvent(m_api, m_sessionId, eventType, std::move(metadata));
}

} // namespace korvane::live
