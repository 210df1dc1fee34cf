#pragma once

#include "portal/employeesession.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane::portal {

/// The employee's own summary for a period: the tracked total and its categories, the top
/// applications, and, in the detailed form (My Activity), the change against the previous period and
/// the last seven days as mini bars.
class WorkSummary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::EmployeeSession *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
    Q_PROPERTY(bool detailed READ detailed WRITE setDetailed NOTIFY detailedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY daysChanged)
    Q_PROPERTY(double totalSeconds READ totalSeconds NOTIFY stateChanged)
    Q_PROPERTY(int productiveShare READ productiveShare NOTIFY stateChanged)
    /// [{ key, label, seconds, share }] for Productive, Neutral, Unproductive, Uncategorised.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY stateChanged)
    /// [{ name, seconds, fraction }] longest first (fraction of the longest).
    Q_PROPERTY(QVariantList applications READ applications NOTIFY stateChanged)
    /// The first five of them.
    Q_PROPERTY(QVariantList topApplications READ topApplications NOTIFY stateChanged)
    /// The change against the previous period as "+12%" / "-5%"; "" when none is shown.
    Q_PROPERTY(QString changeText READ changeText NOTIFY stateChanged)
    /// [{ label, seconds, height, today }] for the last seven UTC days; empty when a month read failed.
    Q_PROPERTY(QVariantList bars READ bars NOTIFY stateChanged)

public:
    explicit WorkSummary(QObject *parent = nullptr);

    EmployeeSession *session() const { return m_session; }
    void setSession(EmployeeSession *session);
    int days() const { return m_days; }
    void setDays(int days);
    bool detailed() const { return m_detailed; }
    void setDetailed(bool detailed);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_error; }
    QString title() const;
    double totalSeconds() const { return m_total; }
    int productiveShare() const;
    QVariantList categories() const { return m_categories; }
    QVariantList applications() const { return m_applications; }
    QVariantList topApplications() const { return m_applications.mid(0, 5); }
    QString changeText() const { return m_change; }
    QVariantList bars() const { return m_bars; }

    Q_INVOKABLE void reload();
    /// For tests: today's UTC date.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

Q_SIGNALS:
    void sessionChanged();
    void daysChanged();
    void detailedChanged();
    void stateChanged();

private:
    QCoro::Task<> run(int generation, int days, bool detailed);
    QCoro::Task<> runBars(int generation);

    QPointer<EmployeeSession> m_session;
    int m_days = 7;
    bool m_detailed = false;
    bool m_loading = false;
    bool m_loaded = false;
    int m_generation = 0;
    QString m_error;
    double m_total = 0;
    double m_productive = 0;
    QVariantList m_categories;
    QVariantList m_applications;
    QString m_change;
    QVariantList m_bars;
    std::function<QDate()> m_today;
};

/// One month of the work calendar in UTC, Sunday first.
class WorkCalendar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::EmployeeSession *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(int year READ year NOTIFY monthChanged)
    Q_PROPERTY(int month READ month NOTIFY monthChanged)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY monthChanged)
    Q_PROPERTY(bool showingThisMonth READ showingThisMonth NOTIFY monthChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY cellsChanged)
    /// [{ day (0 = blank), worked, seconds, today, text }]
    Q_PROPERTY(QVariantList cells READ cells NOTIFY cellsChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY cellsChanged)

public:
    explicit WorkCalendar(QObject *parent = nullptr);

    EmployeeSession *session() const { return m_session; }
    void setSession(EmployeeSession *session);
    int year() const { return m_year; }
    int month() const { return m_month; }
    QString monthLabel() const;
    bool showingThisMonth() const;
    bool loading() const { return m_loading; }
    QVariantList cells() const { return m_cells; }
    QString footer() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void previous() { shift(-1); }
    Q_INVOKABLE void next() { shift(1); }
    Q_INVOKABLE void goToThisMonth();
    void setToday(std::function<QDate()> today);

Q_SIGNALS:
    void sessionChanged();
    void monthChanged();
    void cellsChanged();

private:
    void shift(int delta);
    void rebuild(const QHash<int, double> &worked);
    QCoro::Task<> run(int generation, int year, int month);
    QDate today() const;

    QPointer<EmployeeSession> m_session;
    int m_year = 0;
    int m_month = 0;
    bool m_loading = false;
    int m_generation = 0;
    int m_workedDays = 0;
    QVariantList m_cells;
    std::function<QDate()> m_today;
};

/// Reads a `WorkCalendarMonth` into seconds per day of the given month; nothing when unreadable.
std::optional<QHash<int, double>> readCalendarMonth(const QByteArray &body, int year, int month);

} // namespace korvane::portal
