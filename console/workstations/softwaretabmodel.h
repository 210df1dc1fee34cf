#pragma once

#include "console/net/apiclient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane {

/// The workstation panel's `software` tab: installs waiting for a decision, today's changes and the
/// installed apps. The three lists are read together when the tab opens and shown once all three have
/// answered; while `active`, the waiting installs are read again every 15 seconds (failures silent).
///
/// A decided request keeps its buttons disabled until its own answer arrives, however many decisions
/// overlap; a re-read sent before a decision's answer is dropped, so a decided request never comes back
/// with live buttons.
class SoftwareTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    /// The tab is on screen: loads once and runs the re-read timer.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    /// `[{id, processName, publisher, filePath, who, createdUtc, screenshotRef}]`, server order.
    Q_PROPERTY(QVariantList waiting READ waiting NOTIFY waitingChanged)
    /// Ids whose decision is on its way; their buttons stay disabled.
    Q_PROPERTY(QStringList busyIds READ busyIds NOTIFY busyChanged)
    /// The request decided last: its buttons show the spinner.
    Q_PROPERTY(QString spinnerId READ spinnerId NOTIFY busyChanged)
    Q_PROPERTY(QString dailyHeading READ dailyHeading NOTIFY dailyChanged)
    /// `[{name, publisher, version}]` and `[{name, publisher}]`.
    Q_PROPERTY(QVariantList dailyInstalled READ dailyInstalled NOTIFY dailyChanged)
    Q_PROPERTY(QVariantList dailyRemoved READ dailyRemoved NOTIFY dailyChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    /// "Installed apps ({count})", the count once the list is read.
    Q_PROPERTY(QString appsHeading READ appsHeading NOTIFY appsChanged)
    /// The installed apps that match the search: `[{id, name, publisher, version, isNew}]`.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    /// The text in place of an empty list, or "".
    Q_PROPERTY(QString appsEmptyText READ appsEmptyText NOTIFY appsChanged)

public:
    static constexpr int RefreshMs = 15000;
    static inline const QString WaitingFallback =
        QStringLiteral("Could not load the install requests for this computer.");
    static inline const QString AppsFallback = QStringLiteral("Could not load the installed apps for this computer.");
    static inline const QString DailyFallback = QStringLiteral("Could not load the daily software report.");
    static inline const QString ApproveFallback = QStringLiteral("Could not approve the install.");
    static inline const QString DenyFallback = QStringLiteral("Could not deny the install.");

    explicit SoftwareTabModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    QVariantList waiting() const;
    QStringList busyIds() const { return QStringList(m_busy.begin(), m_busy.end()); }
    QString spinnerId() const { return m_spinnerId; }
    QString dailyHeading() const;
    QVariantList dailyInstalled() const;
    QVariantList dailyRemoved() const;
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QString appsHeading() const;
    QVariantList apps() const;
    QString appsEmptyText() const;

    /// The moment "new" is measured from (tests fix it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setRefreshInterval(int ms) { m_timer.setInterval(ms); }

    Q_INVOKABLE void approve(const QString &requestId) { decide(requestId, true); }
    Q_INVOKABLE void deny(const QString &requestId) { decide(requestId, false); }
    /// One re-read of the waiting installs now (what the timer does).
    Q_INVOKABLE void refreshWaiting();

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void activeChanged();
    void loadedChanged();
    void errorTextChanged();
    void waitingChanged();
    void busyChanged();
    void dailyChanged();
    void searchChanged();
    void appsChanged();

private:
    void start();
    void decide(const QString &requestId, bool approve);
    QCoro::Task<> loadAll(quint64 generation);
    QCoro::Task<> rereadWaiting(quint64 generation, quint64 epoch);
    QCoro::Task<> runDecision(quint64 generation, QString requestId, bool approve);
    void setError(const QString &text);

    QPointer<ApiClient> m_api;
    QString m_vmId;
    bool m_active = false;
    bool m_started = false;
    bool m_loaded = false;
    QString m_errorText;
    QJsonArray m_waiting;
    QJsonObject m_daily;
    QJsonArray m_apps;
    QString m_search;
    QSet<QString> m_busy;
    QString m_spinnerId;
    /// Bumped when the workstation changes: everything on its way is dropped.
    quint64 m_generation = 0;
    /// Bumped when a decision answers: re-reads sent before it are dropped.
    quint64 m_decisionEpoch = 0;
    QTimer m_timer;
    std::function<QDateTime()> m_now;
};

} // namespace korvane
