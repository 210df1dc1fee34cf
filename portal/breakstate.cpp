/*
 * Holds the employee's active break for the UI and drives three server calls through the
 * EmployeeSession: read the active break, start one and end one. Each public entry point returns
 * without acting when there is no session or another action is in flight, then runs a coroutine.
 * The coroutine marks itself busy, awaits the request, stops if the object was destroyed
 * meanwhile, clears busy, and sets either errorText or the break. The timing helpers derive the
 * card's values from the stored start and a now supplied by the caller.
 */
#include "portal/breakstate.h"

#include "console/net/errorbody.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::portal {

BreakState::BreakState(QObject *parent) : QObject(parent) {}

void BreakState::setSession(EmployeeSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

void BreakState::setBusy(QString action)
{
    if (m_busy == action)
        return;
    m_busy = std::move(action);
    Q_EMIT busyChanged();
}

void BreakState::setError(QString error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// Always emits changed and marks the state loaded, even when the value is unchanged. nullopt means
// not on a break.
void BreakState::setBreak(std::optional<rules::Break> value)
{
    m_break = std::move(value);
    m_loaded = true;
    Q_EMIT changed();
}

void BreakState::ensureLoaded()
{
    if (m_loadAsked)
        return;
    // The flag is set before refresh(), so even if refresh returns early (no session, or busy),
    // later calls still do nothing.
    m_loadAsked = true;
    refresh();
}

void BreakState::refresh()
{
    if (!m_session || !m_busy.isEmpty())
        return;
    // A manual refresh also counts as the first load, so a later ensureLoaded() does not fetch
    // again.
    m_loadAsked = true;
    runRefresh();
}

QCoro::Task<> BreakState::runRefresh()
{
    QPointer<BreakState> self(this);
    setBusy(QStringLiteral("refresh"));
    const ApiResponse response =
        co_await m_session->request(QStringLiteral("GET"), QStringLiteral("/api/employee/breaks/active"));
    // The object may be destroyed while the request is awaited. The coroutine then returns before
    // touching any member.
    if (!self)
        co_return;
    setBusy({});
    static const QString Fallback = QStringLiteral("Failed to check your break.");
    if (!response.ok()) {
        // Only a server that actually answered has a body worth reading for a message. A transport
        // failure shows the fallback text.
        setError(response.reached() ? readErrorMessage(response, Fallback) : Fallback);
        co_return;
    }
    // A readable answer with no break yields an empty value, meaning not on a break. Only an
    // unreadable body is an error.
    bool readable = true;
    auto value = rules::readBreak(response.body, &readable);
    if (!readable) {
        setError(Fallback);
        co_return;
    }
    setError({});
    setBreak(std::move(value));
}

void BreakState::start(int minutes)
{
    if (!m_session || !m_busy.isEmpty() || minutes <= 0)
        return;
    runStart(minutes);
}

QCoro::Task<> BreakState::runStart(int minutes)
{
    QPointer<BreakState> self(this);
    setBusy(QStringLiteral("start"));
    // Minutes are sent as seconds, so 15 becomes 900. The reason is always sent as JSON null.
    const QJsonObject body{{QStringLiteral("plannedDurationSeconds"), minutes * 60},
                           {QStringLiteral("reason"), QJsonValue::Null}};
    const ApiResponse response = co_await m_session->request(
        QStringLiteral("POST"), QStringLiteral("/api/employee/breaks/start"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!self)
        co_return;
    setBusy({});
    static const QString Fallback = QStringLiteral("Failed to start your break.");
    if (!response.ok()) {
        setError(response.reached() ? readErrorMessage(response, Fallback) : Fallback);
        co_return;
    }
    auto value = rules::readBreak(response.body);
    // After a start the server must return the new break, so an empty or unreadable answer counts
    // as a failure.
    if (!value) {
        setError(Fallback);
        co_return;
    }
    setError({});
    setBreak(std::move(value));
}

void BreakState::end()
{
    if (!m_session || !m_busy.isEmpty())
        return;
    runEnd();
}

QCoro::Task<> BreakState::runEnd()
{
    QPointer<BreakState> self(this);
    setBusy(QStringLiteral("end"));
    const ApiResponse response = co_await m_session->request(QStringLiteral("POST"), QStringLiteral("/api/employee/breaks/end"));
    if (!self)
        co_return;
    setBusy({});
    static const QString Fallback = QStringLiteral("Failed to end your break.");
    if (!response.ok()) {
        setError(response.reached() ? readErrorMessage(response, Fallback) : Fallback);
        co_return;
    }
    setError({});
    // A successful end clears the break locally without reading the response body.
    setBreak(std::nullopt);
}

QString BreakState::timerText(const QDateTime &now) const
{
    return m_break ? rules::timerText(m_break->startedUtc.secsTo(now)) : QString();
}

double BreakState::progress(const QDateTime &now) const
{
    // Without a positive plan, the bar is full while on a break and empty otherwise.
    if (!m_break || m_break->plannedSeconds <= 0)
        return m_break ? 1.0 : 0.0;
    // Example: a break started 300 s ago with 900 planned gives 0.333. A start in the future
    // clamps to 0, and going past the plan clamps to 1.
    return qBound(0.0, double(m_break->startedUtc.secsTo(now)) / m_break->plannedSeconds, 1.0);
}

bool BreakState::overPlan(const QDateTime &now) const
{
    // Strictly greater, so at exactly the planned seconds the break is not yet over plan.
    return m_break && m_break->startedUtc.secsTo(now) > m_break->plannedSeconds;
}

QString BreakState::line(const QDateTime &now) const
{
    return m_break ? rules::breakLine(m_break->startedUtc.secsTo(now), m_break->plannedSeconds) : QString();
}

} // namespace korvane::portal
