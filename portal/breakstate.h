/*
 * Declares BreakState, a QML element that exposes the employee's current break, the action in
 * flight and the last error as properties. It needs an EmployeeSession before any call can run.
 * changed covers loaded, onBreak, startedUtc and plannedSeconds together; busyChanged and
 * errorChanged cover their own properties. The Q_INVOKABLE actions start server calls, and the
 * const helpers compute card values for a given moment.
 */
#pragma once

#include "portal/employeesession.h"
#include "portal/portalrules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::portal {

/// The employee's break: read once, started and ended from the break card, shared with the status bell.
class BreakState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::EmployeeSession *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool onBreak READ onBreak NOTIFY changed)
    Q_PROPERTY(QDateTime startedUtc READ startedUtc NOTIFY changed)
    Q_PROPERTY(int plannedSeconds READ plannedSeconds NOTIFY changed)
    Q_PROPERTY(QString busyAction READ busyAction NOTIFY busyChanged) // "" | "refresh" | "start" | "end"
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)

public:
    explicit BreakState(QObject *parent = nullptr);

    EmployeeSession *session() const { return m_session; }
    void setSession(EmployeeSession *session);
    bool loaded() const { return m_loaded; }
    bool onBreak() const { return m_break.has_value(); }
    QDateTime startedUtc() const { return m_break ? m_break->startedUtc : QDateTime(); }
    int plannedSeconds() const { return m_break ? m_break->plannedSeconds : 0; }
    // Empty when not on a break. Read it together with loaded() to tell "no break" from "not yet
    // known".
    const std::optional<rules::Break> &current() const { return m_break; }
    QString busyAction() const { return m_busy; }
    QString errorText() const { return m_error; }

    /// Reads the active break once; later calls do nothing (use refresh()).
    Q_INVOKABLE void ensureLoaded();
    // Ignored without a session or while any action is busy.
    Q_INVOKABLE void refresh();
    // Ignored for zero or negative minutes, without setting an error.
    Q_INVOKABLE void start(int minutes);
    Q_INVOKABLE void end();

    /// The card's texts at a moment, from the current break.
    Q_INVOKABLE QString timerText(const QDateTime &now) const;
    Q_INVOKABLE double progress(const QDateTime &now) const;
    Q_INVOKABLE bool overPlan(const QDateTime &now) const;
    Q_INVOKABLE QString line(const QDateTime &now) const;

Q_SIGNALS:
    void sessionChanged();
    void changed();
    void busyChanged();
    void errorChanged();

private:
    QCoro::Task<> runRefresh();
    QCoro::Task<> runStart(int minutes);
    QCoro::Task<> runEnd();
    void setBusy(QString action);
    void setError(QString error);
    void setBreak(std::optional<rules::Break> value);

    // Becomes null if the session object is destroyed, which the entry points' session checks then
    // catch.
    QPointer<EmployeeSession> m_session;
    // Set by the first successful refresh, start or end, and never reset.
    bool m_loaded = false;
    // Set by the first ensureLoaded() or refresh(), even one that returned early.
    bool m_loadAsked = false;
    std::optional<rules::Break> m_break;
    // Empty when idle. Any non-empty value blocks every other action.
    QString m_busy;
    QString m_error;
};

} // namespace korvane::portal
