/*
 * Tracks one workstation's ticket request and session id for the stream window. Each requestTicket
 * increments a counter, and when a ticket arrives only the request still matching the counter may
 * adopt it; any other ticket's session is stopped on the server at once. stop and stopOnUnload
 * clear the session id before sending, so a second call sends nothing. While a request is in
 * flight they also increment the counter and remember their reason for the ticket that is still on
 * its way.
 */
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

// Without a vm id nothing is requested and the state stays as it was.
void ViewingSessionController::requestTicket(std::optional<QString> displayId, std::optional<QString> qualityMode)
{
    if (m_vmId.isEmpty())
        return;
    m_error.clear();
    m_stoppedWith.clear();
    setState(QStringLiteral("requesting"));
    runRequest(++m_request, std::move(displayId), std::move(qualityMode));
}

// The client pointer is copied before the await, so the stop of an orphaned ticket can still be
// sent after this controller is deleted.
QCoro::Task<> ViewingSessionController::runRequest(quint64 request, std::optional<QString> displayId,
                                                   std::optional<QString> qualityMode)
{
    QPointer<ViewingSessionController> self(this);
    const QPointer<ApiClient> api = m_api;
    const CallResult<StreamTicket> result = co_await requestStreamTicket(m_api, m_vmId, displayId, qualityMode);
    if (!self || request != m_request) {
        // A newer request owns the state now, or the window stopped or went away meanwhile: the
        // session this ticket opened is nobody's, so it is stopped at once.
        if (result.ok()) {
            // With the controller gone the reason is Closed; otherwise the reason recorded by the
            // stop that overtook this request.
            const QString reason = self && !self->m_stoppedWith.isEmpty() ? self->m_stoppedWith : stopreason::Closed;
            co_await stopViewingSession(api, result.value->viewingSessionId, reason);
        }
        co_return;
    }
    if (!result.ok()) {
        m_ticket.reset();
        // A denial without a readable message still shows the ticket fallback text.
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
    if (m_state == QLatin1String("requesting")) {
        ++m_request; // the ticket on its way is stopped when it arrives
        m_stoppedWith = reason;
    }
    if (m_sessionId.isEmpty())
        co_return;
    // Cleared before the await, so logEvent and a repeated stop see no session while the server
    // call is on its way.
    const QString sessionId = std::exchange(m_sessionId, QString());
    Q_EMIT stateChanged();
    co_await stopViewingSession(m_api, sessionId, reason);
}

// Works like stop but sends the keep-alive stop and returns at once, for a window that is going
// away.
void ViewingSessionController::stopOnUnload(const QString &reason)
{
    if (m_state == QLatin1String("requesting")) {
        ++m_request;
        m_stoppedWith = reason;
    }
    if (m_sessionId.isEmpty())
        return;
    const QString sessionId = std::exchange(m_sessionId, QString());
    sendKeepAliveStop(m_api, sessionId, reason);
}

// Without a session nothing is logged. The call is started and not awaited.
void ViewingSessionController::logEvent(const QString &eventType, std::optional<QJsonObject> metadata)
{
    if (m_sessionId.isEmpty())
        return;
    logViewingSessionEvent(m_api, m_sessionId, eventType, std::move(metadata));
}

} // namespace korvane::live
