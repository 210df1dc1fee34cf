#pragma once

#include "console/analytics/activitysummary.h"
#include "console/analytics/categoryrules.h"
#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvane::analytics {

/// The Analytics section: the figures of one workstation or of all, over a rolling window ending now,
/// and the categorisation rules under them.
///
/// Any change of workstation, window or rules asks for the summary again. One call is in flight at a
/// time: a change while one runs asks again once it has answered, and only the answer to the latest
/// question is shown.
class AnalyticsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    /// The workstation shown, or "" for all employees.
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    /// 24, 168 (default) or 720 hours back from now.
    Q_PROPERTY(int windowHours READ windowHours WRITE setWindowHours NOTIFY windowHoursChanged)
    /// `[{label, hours}]` of the window buttons.
    Q_PROPERTY(QVariantList windows READ windows CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    /// A summary is shown (possibly one with no activity).
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY stateChanged)
    /// The shown summary's total is 0.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY stateChanged)
    /// `[{title, value, footnote, trend}]`: trend "up", "down" or "".
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY stateChanged)
    /// `[{label, value, valueText, tone}]` for the bar charts.
    Q_PROPERTY(QVariantList categoryBars READ categoryBars NOTIFY stateChanged)
    Q_PROPERTY(QVariantList applicationBars READ applicationBars NOTIFY stateChanged)
    /// SuperAdministrator and Administrator may change the rules; set from the section's role.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(korvane::analytics::CategoryRulesModel *rules READ rules CONSTANT)

public:
    static constexpr int TopApplications = 10;

    explicit AnalyticsViewModel(QObject *parent = nullptr);
    ~AnalyticsViewModel() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    int windowHours() const { return m_windowHours; }
    void setWindowHours(int hours);
    QVariantList windows() const;
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool hasSummary() const { return m_summary.has_value(); }
    bool empty() const { return m_summary && m_summary->totalSeconds == 0; }
    QString totalText() const;
    QVariantList tiles() const;
    QVariantList categoryBars() const;
    QVariantList applicationBars() const;
    QString role() const { return m_role; }
    void setRole(const QString &role);
    CategoryRulesModel *rules() const { return m_rules; }

    std::optional<ActivitySummary> summary() const { return m_summary; }
    /// The moment windows end at; the system clock unless a test hands in its own.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    /// Asks for the summary again (and loads the rules the first time).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void windowHoursChanged();
    void stateChanged();
    void roleChanged();

private:
    QCoro::Task<> runLoad();

    QPointer<ApiClient> m_api;
    CategoryRulesModel *m_rules;
    std::function<QDateTime()> m_now;
    QString m_vmId;
    int m_windowHours = 168;
    QString m_role;
    bool m_loading = false;
    bool m_running = false;
    bool m_again = false;
    bool m_rulesLoaded = false;
    QString m_error;
    std::optional<ActivitySummary> m_summary;
};

} // namespace korvane::analytics
