#pragma once

#include "console/core/timerclock.h"
#include "console/net/apiclient.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::media {

/// One workstation's end-of-day report for a chosen UTC day: the stored one is read at every change
/// of day (none stored is the empty state, not an error) and can be generated again. Changing the day
/// clears the shown report; only a failure for the same day (regenerate, reload) keeps it. Answers for
/// a day no longer chosen are dropped.
class DailyReportModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(QString day READ dayText WRITE setDayText NOTIFY dayChanged)
    Q_PROPERTY(QString latestDay READ latestDayText NOTIFY dayChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY dayChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY stateChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap report READ report NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString generateLabel READ generateLabel NOTIFY stateChanged)

public:
    static inline const QString LoadFallback = QStringLiteral("Failed to load the report.");
    static inline const QString GenerateFallback = QStringLiteral("Failed to generate the report.");

    explicit DailyReportModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QDate day() const { return m_day; }
    QString dayText() const { return m_day.toString(Qt::ISODate); }
    /// A day as yyyy-MM-dd, limited to the latest day; an unreadable text changes nothing.
    void setDayText(const QString &text);
    void setDay(const QDate &day);
    QDate latestDay() const;
    QString latestDayText() const { return latestDay().toString(Qt::ISODate); }
    bool canGoForward() const { return m_day < latestDay(); }
    bool loading() const { return m_loading; }
    bool generating() const { return m_generating; }
    bool hasReport() const { return !m_report.isEmpty(); }
    QVariantMap report() const { return m_report; }
    QString errorText() const { return m_error; }
    /// "Generate report", "Regenerate" when a report is shown, "Generating…" while busy.
    QString generateLabel() const;

    /// The clock whose UTC date is "today"; the system's when none is set. Not owned. Set before use.
    void setClock(TimerClock *clock);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void generate();
    Q_INVOKABLE void stepDay(int days) { setDay(m_day.addDays(days)); }

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void dayChanged();
    void stateChanged();

private:
    QCoro::Task<> load(quint64 generation, QString vmId, QDate day);
    QCoro::Task<> runGenerate(quint64 generation, QString vmId, QDate day);
    void dayOrMachineChanged();

    QPointer<ApiClient> m_api;
    QString m_vmId;
    QDate m_day;
    TimerClock *m_clock = nullptr;
    quint64 m_generation = 0; // bumped by every change of day or workstation
    bool m_loading = false;
    bool m_generating = false;
    QVariantMap m_report;
    QString m_error;
};

} // namespace korvane::media
