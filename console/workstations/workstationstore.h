#pragma once

#include "console/net/apiclient.h"
#include "console/net/apiresponse.h"
#include "console/workstations/breaks.h"
#include "console/workstations/livestatus.h"
#include "console/workstations/readings.h"
#include "console/workstations/workstationrecord.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>

namespace korvane {

class HubConnection;
class MonitorHub;

/// A value, or the error of the call that failed to produce it.
template <typename T> struct Outcome {
    std::optional<T> value;
    ApiError error;
    bool ok() const { return value.has_value(); }
};

/// The single record call's answer: the record and the captured screen size text.
struct WorkstationDetail {
    workstations::WorkstationRecord record;
    QString sourceResolution;
};

/// The signed-in administrator's workstations, shared by every view: the whole estate loaded page by
/// page, kept current by the hub's status subscription and a once-a-minute merge refresh while the
/// window is visible, plus today's break summaries and the break notices.
///
/// One per signed-in administrator: the frame creates it at sign-in (in C++ with the client, or in QML
/// with `api` set) and calls `start()`; at sign-out `clear()` (or destroying it) stops everything and
/// empties it. Records are immutable and shared: a refresh keeps an unchanged record as the same entry
/// and signals only the rows that changed; a hub event touches one row in constant time.
class WorkstationStore : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// A load has succeeded since `start()`: an empty list is then an empty estate, not a failure.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    /// The server's error `code` of the failed load, e.g. "password_change_required"; empty otherwise.
    Q_PROPERTY(QString errorCode READ errorCode NOTIFY errorChanged)
    Q_PROPERTY(bool passwordChangeRequired READ passwordChangeRequired NOTIFY errorChanged)
    /// "connecting", "live", "reconnecting" or "down".
    Q_PROPERTY(QString liveStatus READ liveStatusText NOTIFY liveStatusChanged)
    /// `{label, tone}` of the header's fleet pill.
    Q_PROPERTY(QVariantMap fleetHealth READ fleetHealthVariant NOTIFY fleetHealthChanged)
    /// `{label, tone}` of the header's pill: the fleet health, or "Status not updating" (neutral) while
    /// the live status is down.
    Q_PROPERTY(QVariantMap fleetPill READ fleetPill NOTIFY fleetPillChanged)
    /// `[{id, title, body}]`, oldest first, at most four.
    Q_PROPERTY(QVariantList notices READ noticesVariant NOTIFY noticesChanged)
    /// Changes whenever the break summaries change; bind to it when calling `breakSummary()`.
    Q_PROPERTY(int breaksRevision READ breaksRevision NOTIFY breaksChanged)
    /// The frame reports the window's visibility; the minute refresh is skipped while hidden.
    Q_PROPERTY(bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        EmployeeRole,
        InitialsRole,
        DeptRole,
        EmailRole,
        VmRole,
        VmIdRole,
        IpRole,
        OsRole,
        AgentRole,
        StatusRole,
        StatusLabelRole,
        StatusToneRole,
        StatusPulsesRole,
        CaptureStateRole,
        CaptureDetailRole,
        CaptureLabelRole,
        CpuRole,
        RamRole,
        CpuReadingRole,
        RamReadingRole,
        NetRole,
        NetLabelRole,
        LastSeenRole,
        LastSeenUtcRole,
        DisplaysRole,
        EnrollmentStateRole,
        TailscaleVerifiedUtcRole,
        ReportedTailscaleAddressesRole,
        TailscaleMismatchRole,
        IdentityChipRole,
    };
    Q_ENUM(Role)

    using RecordPtr = std::shared_ptr<const workstations::WorkstationRecord>;

    static inline const QString PresenceFallback = QStringLiteral("Failed to load VM presence.");
    static inline const QString DeleteFallback = QStringLiteral("Failed to delete the machine.");
    static inline const QString RecordFallback = QStringLiteral("Failed to load virtual machine.");
    static inline const QString BreaksFallback = QStringLiteral("Failed to load the break summary.");

    explicit WorkstationStore(QObject *parent = nullptr);
    /// `hub` may be null: the store then opens its subscription through its own hub client.
    explicit WorkstationStore(ApiClient *api, MonitorHub *hub = nullptr, QObject *parent = nullptr);
    ~WorkstationStore() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    /// The hub client the subscription is opened with (tests hand in one with short clocks).
    void setMonitorHub(MonitorHub *hub);

    // Clocks, shortened by tests.
    void setRefreshInterval(int ms) { m_refreshTimer.setInterval(ms); }
    void setBreakRefreshInterval(int ms) { m_breakTimer.setInterval(ms); }
    void setNoticeLifetime(int ms) { m_noticeLifetimeMs = ms; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_records.size()); }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_error ? m_error->message : QString(); }
    QString errorCode() const { return m_error ? m_error->code.value_or(QString()) : QString(); }
    std::optional<ApiError> error() const { return m_error; }
    bool passwordChangeRequired() const { return errorCode() == QLatin1String("password_change_required"); }
    workstations::LiveStatus liveStatus() const { return m_liveStatus; }
    QString liveStatusText() const { return workstations::liveStatusName(m_liveStatus); }
    workstations::FleetHealth fleetHealth() const;
    QVariantMap fleetHealthVariant() const;
    QVariantMap fleetPill() const;
    QList<workstations::BreakNotice> notices() const { return m_notices; }
    QVariantList noticesVariant() const;
    int breaksRevision() const { return m_breaksRevision; }
    bool windowVisible() const { return m_windowVisible; }
    void setWindowVisible(bool visible);

    /// The shared record of a row / of a workstation; null when there is none.
    RecordPtr recordAt(int row) const;
    RecordPtr recordById(const QString &id) const;
    /// The row of a workstation, or -1; right even while a refresh is still signalling its changes.
    int rowOf(const QString &id) const;
    workstations::BreakSummary breakSummaryOf(const QString &id) const;
    const QHash<QString, workstations::BreakSummary> &breakSummaries() const { return m_breaks; }

    /// Loads the estate, reads the break summary, opens the status subscription and starts both minute
    /// timers. Calling it again while started does nothing.
    Q_INVOKABLE void start();
    /// Stops the subscription and the timers and empties the list, the error, the breaks and the
    /// notices (sign-out). Answers still on their way are dropped.
    Q_INVOKABLE void clear();
    /// Loads the whole estate again; a load already running is followed by one more.
    Q_INVOKABLE void reload();
    /// One minute-refresh now, whatever the window's visibility (failures are silent).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshBreaks();
    /// The frame's "Reconnect": a new subscription, then a reload.
    Q_INVOKABLE void reconnectLiveStatus();
    Q_INVOKABLE void dismissNotice(int id);
    /// The record with that id as a QML object (the same members as the roles); empty when unknown.
    Q_INVOKABLE QVariantMap get(const QString &id) const;
    Q_INVOKABLE QVariantMap breakSummary(const QString &id) const;
    /// Asks for the presence of a workstation; answers with `presenceArrived` or `presenceFailed`.
    Q_INVOKABLE void requestPresence(const QString &id);

    // Calls for the views that need them directly.
    QCoro::Task<Outcome<workstations::PresenceInfo>> presence(QString id);
    QCoro::Task<Outcome<WorkstationDetail>> fetchWorkstation(QString id);
    /// Deletes on the server; the error message on failure. The caller reloads on success.
    QCoro::Task<std::optional<QString>> deleteWorkstation(QString id);

    // The hub's events, public so the subscription's handlers (and tests) can apply them.
    void applyStatusEvent(const QJsonObject &event);
    void applyIdentityWarningEvent(const QJsonObject &event);
    void applyBreakEvent(const QJsonObject &event);

Q_SIGNALS:
    void apiChanged();
    void countChanged();
    void loadingChanged();
    void errorChanged();
    void liveStatusChanged();
    void fleetHealthChanged();
    void fleetPillChanged();
    void noticesChanged();
    void breaksChanged();
    void windowVisibleChanged();
    /// A full load or refresh has been applied.
    void estateApplied();
    void presenceArrived(const QString &id, const QVariantMap &presence);
    void presenceFailed(const QString &id, const QString &message);

private:
    enum class LoadKind { Full, Refresh };

    void requestLoad(LoadKind kind);
    QCoro::Task<> runLoad(LoadKind kind, quint64 generation);
    void merge(QList<workstations::WorkstationRecord> incoming);
    void replaceRecord(int row, RecordPtr record);
    void rebuildIndex() const;
    void recountStatuses();
    void countStatus(workstations::WorkstationStatus status, int delta);
    void setLoading(bool loading);
    void setError(std::optional<ApiError> error);
    void setLiveStatus(workstations::LiveStatus status);
    void openSubscription();
    QCoro::Task<> runSubscription(quint64 generation);
    void closeSubscription();
    QCoro::Task<> runBreaks(quint64 generation);
    QCoro::Task<> runPresence(QString id);
    MonitorHub *hub();

    QPointer<ApiClient> m_api;
    QPointer<MonitorHub> m_hub;
    MonitorHub *m_ownHub = nullptr;
    QList<RecordPtr> m_records;
    mutable QHash<QString, int> m_rowById;
    /// Rows moved and the index has not caught up yet (only while a refresh is being applied).
    mutable bool m_indexDirty = false;
    std::array<int, 7> m_statusCounts{};
    workstations::FleetHealth m_fleetHealth;

    bool m_started = false;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_loadRunning = false;
    bool m_fullLoadPending = false;
    std::optional<ApiError> m_error;
    /// Bumped by `clear()`: everything still on its way from before is dropped.
    quint64 m_generation = 0;

    workstations::LiveStatus m_liveStatus = workstations::LiveStatus::Connecting;
    std::unique_ptr<HubConnection> m_connection;
    quint64 m_subscriptionGeneration = 0;

    QHash<QString, workstations::BreakSummary> m_breaks;
    int m_breaksRevision = 0;
    QList<workstations::BreakNotice> m_notices;
    int m_nextNoticeId = 1;
    int m_noticeLifetimeMs = 9000;

    bool m_windowVisible = true;
    QTimer m_refreshTimer;
    QTimer m_breakTimer;
};

} // namespace korvane
