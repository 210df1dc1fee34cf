/*
 * Holds the workstation list that QML views read through roles, and folds in everything that
 * changes it: loads, hub events, break summaries and break notices. start() loads the estate,
 * reads the breaks, opens the hub subscription and starts two minute timers. clear() undoes all of
 * this and bumps m_generation, so any coroutine or timer still pending from before drops its
 * result. Records are shared const pointers: an update builds a new record and swaps it into its
 * row through replaceRecord, which keeps the per-status counts in step and signals only that row.
 * The subscription has its own generation counter, bumped on every close, so a start that finishes
 * after being replaced stops what it opened.
 */
#include "console/workstations/workstationstore.h"

#include "console/net/apiclient.h"
#include "console/net/jsonreader.h"
#include "console/net/monitorhub.h"
#include "console/workstations/identitywarning.h"
#include "console/workstations/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace korvane {

using namespace workstations;

namespace {

// An absent optional becomes an invalid QVariant, which QML reads as undefined rather than as an
// empty string or zero.
QVariant optionalVariant(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalVariant(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

WorkstationStore::WorkstationStore(QObject *parent) : WorkstationStore(nullptr, nullptr, parent) {}

WorkstationStore::WorkstationStore(ApiClient *api, MonitorHub *hub, QObject *parent)
    : QAbstractListModel(parent), m_api(api), m_hub(hub)
{
    // Seeds the fleet health from no statuses, so the pill has a value before any load.
    m_fleetHealth = fleetHealthOf(QList<WorkstationStatus>{});
    m_refreshTimer.setInterval(60000);
    m_breakTimer.setInterval(60000);
    // While the window is hidden, a tick is skipped outright rather than deferred; the next tick
    // with the window visible refreshes.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_windowVisible)
            requestLoad(LoadKind::Refresh);
    });
    connect(&m_breakTimer, &QTimer::timeout, this, &WorkstationStore::refreshBreaks);
}

WorkstationStore::~WorkstationStore()
{
    // Closing here stops the hub connection and makes any subscription still starting stop what it
    // opens.
    closeSubscription();
}

void WorkstationStore::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void WorkstationStore::setMonitorHub(MonitorHub *hub)
{
    m_hub = hub;
}

// A hub that was handed in wins. Otherwise one is made on first need from the client and parented
// to the store, so it is reused and deleted with the store. Because m_hub is a QPointer, a
// handed-in hub that is destroyed falls back to the store's own.
MonitorHub *WorkstationStore::hub()
{
    if (m_hub)
        return m_hub;
    if (!m_api)
        return nullptr;
    if (!m_ownHub)
        m_ownHub = new MonitorHub(m_api, this);
    return m_ownHub;
}

// ---- model ----------------------------------------------------------------------------------------

int WorkstationStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant WorkstationStore::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and child indexes, because the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkstationRecord &r = *m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case VmRole:
        return r.vm;
    case IdRole:
        return r.id;
    case EmployeeRole:
        return r.employee;
    case InitialsRole:
        return r.initials;
    case DeptRole:
        return r.dept;
    case EmailRole:
        return r.email;
    case VmIdRole:
        return r.vmId;
    case IpRole:
        return r.ip;
    case OsRole:
        return r.os;
    case AgentRole:
        return r.agent;
    case StatusRole:
        return statusValue(r.status);
    case StatusLabelRole:
        return statusLabel(r.status);
    case StatusToneRole:
        return statusTone(r.status);
    case StatusPulsesRole:
        return statusPulses(r.status);
    case CaptureStateRole:
        return optionalVariant(r.captureState);
    case CaptureDetailRole:
        return optionalVariant(r.captureDetail);
    case CaptureLabelRole:
        return captureStateLabel(r.captureState.value_or(QString()));
    case CpuRole:
        return optionalVariant(r.cpu);
    case RamRole:
        return optionalVariant(r.ram);
    case CpuReadingRole:
        return readCpu(r.cpu).toVariant();
    case RamReadingRole:
        return readRam(r.ram).toVariant();
    case NetRole:
        return optionalVariant(r.net);
    case NetLabelRole:
        return r.netLabel;
    case LastSeenRole:
        return r.lastSeen();
    case LastSeenUtcRole:
        return optionalVariant(r.lastSeenUtc);
    case DisplaysRole:
        return displaysToVariant(r.displays);
    case EnrollmentStateRole:
        return r.enrollmentState;
    case TailscaleVerifiedUtcRole:
        return optionalVariant(r.tailscaleVerifiedUtc);
    case ReportedTailscaleAddressesRole:
        return optionalVariant(r.reportedTailscaleAddresses);
    case TailscaleMismatchRole:
        return mismatchToVariant(r.tailscaleMismatch);
    case IdentityChipRole:
        // The chip is built on every read rather than stored; with no chip the role is undefined.
        if (const auto chip = identityChipOf(r)) {
            return QVariantMap{{QStringLiteral("text"), chip->text},
                               {QStringLiteral("tone"), chip->tone},
                               {QStringLiteral("hint"), chip->hint}};
        }
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkstationStore::roleNames() const
{
    return {{IdRole, "id"},
            {EmployeeRole, "employee"},
            {InitialsRole, "initials"},
            {DeptRole, "dept"},
            {EmailRole, "email"},
            {VmRole, "vm"},
            {VmIdRole, "vmId"},
            {IpRole, "ip"},
            {OsRole, "os"},
            {AgentRole, "agent"},
            {StatusRole, "status"},
            {StatusLabelRole, "statusLabel"},
            {StatusToneRole, "statusTone"},
            {StatusPulsesRole, "statusPulses"},
            {CaptureStateRole, "captureState"},
            {CaptureDetailRole, "captureDetail"},
            {CaptureLabelRole, "captureLabel"},
            {CpuRole, "cpu"},
            {RamRole, "ram"},
            {CpuReadingRole, "cpuReading"},
            {RamReadingRole, "ramReading"},
            {NetRole, "net"},
            {NetLabelRole, "netLabel"},
            {LastSeenRole, "lastSeen"},
            {LastSeenUtcRole, "lastSeenUtc"},
            {DisplaysRole, "displays"},
            {EnrollmentStateRole, "enrollmentState"},
            {TailscaleVerifiedUtcRole, "tailscaleVerifiedUtc"},
            {ReportedTailscaleAddressesRole, "reportedTailscaleAddresses"},
            {TailscaleMismatchRole, "tailscaleMismatch"},
            {IdentityChipRole, "identityChip"}};
}

WorkstationStore::RecordPtr WorkstationStore::recordAt(int row) const
{
    // Also covers the -1 that rowOf returns, so recordById of an unknown id gives null.
    return row >= 0 && row < m_records.size() ? m_records.at(row) : nullptr;
}

WorkstationStore::RecordPtr WorkstationStore::recordById(const QString &id) const
{
    return recordAt(rowOf(id));
}

QVariantMap WorkstationStore::get(const QString &id) const
{
    const RecordPtr record = recordById(id);
    // Unknown ids give an empty map, which QML sees as an object with no members.
    return record ? recordToVariant(*record) : QVariantMap();
}

// ---- lifecycle ------------------------------------------------------------------------------------

void WorkstationStore::start()
{
    // Without a client the store stays unstarted, so start() works later once api is set.
    if (m_started || !m_api)
        return;
    m_started = true;
    requestLoad(LoadKind::Full);
    refreshBreaks();
    openSubscription();
    m_refreshTimer.start();
    m_breakTimer.start();
}

void WorkstationStore::clear()
{
    // Bumping the generation first means that loads, break reads and notice timers already in
    // flight see a different value when they resume, and drop their results.
    ++m_generation;
    m_started = false;
    m_loadRunning = false;
    m_fullLoadPending = false;
    m_refreshTimer.stop();
    m_breakTimer.stop();
    closeSubscription();
    setLiveStatus(LiveStatus::Connecting);
    if (!m_records.isEmpty()) {
        beginResetModel();
        m_records.clear();
        m_rowById.clear();
        endResetModel();
        Q_EMIT countChanged();
    }
    recountStatuses();
    setError(std::nullopt);
    // loaded shares the loadingChanged notifier. A change to loaded is therefore signalled here
    // explicitly, whatever setLoading emits.
    const bool wasLoaded = m_loaded;
    m_loaded = false;
    setLoading(false);
    if (wasLoaded) {
        Q_EMIT loadingChanged();
        Q_EMIT fleetPillChanged();
    }
    if (!m_breaks.isEmpty()) {
        m_breaks.clear();
        ++m_breaksRevision;
        Q_EMIT breaksChanged();
    }
    // Ids restart at 1. A notice timer left over from before must not dismiss a new notice 1,
    // which is why the timers check the generation.
    m_nextNoticeId = 1;
    if (!m_notices.isEmpty()) {
        m_notices.clear();
        Q_EMIT noticesChanged();
    }
}

void WorkstationStore::setWindowVisible(bool visible)
{
    if (m_windowVisible == visible)
        return;
    m_windowVisible = visible;
    Q_EMIT windowVisibleChanged();
}

// ---- hub ------------------------------------------------------------------------------------------

void WorkstationStore::replaceRecord(int row, RecordPtr record)
{
    // Only a status change moves a count: the old bucket is decremented in place and the new one
    // goes through countStatus. For example, a row going from Connecting to Connected takes one
    // from Connecting's count and adds one to Connected's.
    const WorkstationStatus before = m_records.at(row)->status;
    m_records[row] = std::move(record);
    if (before != m_records.at(row)->status) {
        m_statusCounts[size_t(before)] -= 1;
        countStatus(m_records.at(row)->status, +1);
    }
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void WorkstationStore::applyStatusEvent(const QJsonObject &event)
{
    const int row = rowOf(idOf(event));
    if (row < 0)
        return; // events never add workstations
    // The update is built from a copy, so the shared record that others may still hold is
    // untouched. An event that changes nothing returns without a signal.
    WorkstationRecord updated = withStatusEvent(*m_records.at(row), event);
    if (updated == *m_records.at(row))
        return;
    replaceRecord(row, std::make_shared<const WorkstationRecord>(std::move(updated)));
}

void WorkstationStore::applyIdentityWarningEvent(const QJsonObject &event)
{
    const int row = rowOf(idOf(event));
    if (row < 0)
        return;
    WorkstationRecord updated = *m_records.at(row);
    // The whole warning is taken from the event, so an event whose mismatchedTailscaleUtc is
    // absent or empty clears an existing warning.
    updated.tailscaleMismatch = tailscaleMismatchFrom(event);
    if (updated == *m_records.at(row))
        return;
    replaceRecord(row, std::make_shared<const WorkstationRecord>(std::move(updated)));
}

void WorkstationStore::applyBreakEvent(const QJsonObject &event)
{
    if (auto notice = breakNoticeFor(event)) {
        notice->id = m_nextNoticeId++;
        m_notices.append(*notice);
        // At most four notices are kept, dropping the oldest: appending a fifth removes the first.
        while (m_notices.size() > 4)
            m_notices.removeFirst();
        const int id = notice->id;
        const quint64 generation = m_generation;
        QTimer::singleShot(m_noticeLifetimeMs, this, [this, id, generation] {
            if (generation == m_generation)
                dismissNotice(id);
        });
        Q_EMIT noticesChanged();
    }
    const QString vmId = idOf(event, QStringLiteral("virtualMachineId"));
    // A workstation with no summary yet starts from a default one with its id set. The local
    // update shows at once; refreshBreaks then reads the day's summaries again from the server.
    BreakSummary summary = m_breaks.value(vmId);
    summary.virtualMachineId = vmId;
    m_breaks.insert(vmId, withBreakEvent(summary, event));
    ++m_breaksRevision;
    Q_EMIT breaksChanged();
    refreshBreaks();
}

void WorkstationStore::setLiveStatus(LiveStatus status)
{
    // Both signals are emitted because the pill turns to "Status not updating" while the live
    // status is down.
    if (m_liveStatus == status)
        return;
    m_liveStatus = status;
    Q_EMIT liveStatusChanged();
    Q_EMIT fleetPillChanged();
}

void WorkstationStore::openSubscription()
{
    // Closing first bumps the subscription generation. The run started next carries the newest
    // value, and any older run still starting sees that it has been replaced.
    closeSubscription();
    setLiveStatus(LiveStatus::Connecting);
    runSubscription(m_subscriptionGeneration);
}

void WorkstationStore::closeSubscription()
{
    ++m_subscriptionGeneration;
    if (!m_connection)
        return;
    // Disconnecting before stop() keeps the connection's own signals, such as closed, from
    // reaching this store and changing the live status.
    disconnect(m_connection.get(), nullptr, this, nullptr);
    m_connection->stop();
    // Its own tasks may still be finishing this turn of the event loop.
    m_connection.release()->deleteLater();
}

QCoro::Task<> WorkstationStore::runSubscription(quint64 generation)
{
    // The handlers and the check after co_await go through a QPointer, because the store may be
    // destroyed while the subscription opens or while events arrive.
    QPointer<WorkstationStore> self(this);
    MonitorHub *hubClient = hub();
    // With neither a hub nor a client there is nothing to subscribe with, so the status shows as
    // down at once.
    if (!hubClient) {
        setLiveStatus(LiveStatus::Down);
        co_return;
    }
    StatusHandlers handlers;
    handlers.status = [self](const QJsonObject &event) {
        if (self)
            self->applyStatusEvent(event);
    };
    handlers.breakChanged = [self](const QJsonObject &event) {
        if (self)
            self->applyBreakEvent(event);
    };
    handlers.identityWarning = [self](const QJsonObject &event) {
        if (self)
            self->applyIdentityWarningEvent(event);
    };
    Opened<HubConnection> opened = co_await hubClient->openStatusSubscription(std::move(handlers));
    if (!self || generation != m_subscriptionGeneration) {
        // Discarded or replaced while it was starting: stop it now that it has started.
        if (opened.value) {
            opened.value->stop();
            opened.value.release()->deleteLater();
        }
        co_return;
    }
    // After a failed open the status stays down until reconnectLiveStatus or a new start() opens
    // another subscription.
    if (!opened.ok()) {
        qCDebug(lcWorkstations) << "status subscription did not start:" << opened.error;
        setLiveStatus(LiveStatus::Down);
        co_return;
    }
    m_connection = std::move(opened.value);
    HubConnection *connection = m_connection.get();
    // These connections use this store as their context, so they end when the store is destroyed.
    connect(connection, &HubConnection::reconnecting, this,
            [this] { setLiveStatus(LiveStatus::Reconnecting); });
    connect(connection, &HubConnection::reconnected, this, [this] {
        setLiveStatus(LiveStatus::Live);
        // Events are not replayed after a reconnect: read what may have been missed.
        reload();
        refreshBreaks();
    });
    connect(connection, &HubConnection::closed, this, [this] { setLiveStatus(LiveStatus::Down); });
    setLiveStatus(LiveStatus::Live);
}

void WorkstationStore::reconnectLiveStatus()
{
    if (!m_api)
        return;
    openSubscription();
    reload();
}

// ---- breaks and notices ---------------------------------------------------------------------------

void WorkstationStore::refreshBreaks()
{
    // Without a client nothing is read. The current generation lets clear() discard the answer.
    if (m_api)
        runBreaks(m_generation);
}

QCoro::Task<> WorkstationStore::runBreaks(quint64 generation)
{
    QPointer<WorkstationStore> self(this);
    // The window runs from local midnight today to now. Each time is turned into UTC with
    // milliseconds and percent-encoded, so its colons reach the server as %3A.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date(), QTime(0, 0));
    const QString path =
        QStringLiteral("/api/breaks/summary?fromUtc=%1&toUtc=%2")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(midnight.toUTC().toString(Qt::ISODateWithMs))),
                 QString::fromLatin1(QUrl::toPercentEncoding(now.toUTC().toString(Qt::ISODateWithMs))));
    const ApiResponse response = co_await m_api->apiRequest(path);
    // A failed or unreadable read keeps the map (it would otherwise say nobody is on a break); the
    // next tick tries again.
    const JsonRead<QJsonArray> list = readArray(response, BreaksFallback, {}, {QStringLiteral("virtualMachineId")});
    // self is checked before any member is touched, because the store may be gone after the await.
    if (!self || generation != m_generation || !list.ok())
        co_return;
    // The new map replaces the old one whole, so a workstation missing from the answer loses its
    // summary. If a virtualMachineId repeats, the last entry is kept.
    QHash<QString, BreakSummary> breaks;
    for (const QJsonValue &value : *list.value) {
        BreakSummary summary = BreakSummary::fromJson(value.toObject());
        breaks.insert(summary.virtualMachineId, summary);
    }
    m_breaks = std::move(breaks);
    ++m_breaksRevision;
    Q_EMIT breaksChanged();
}

BreakSummary WorkstationStore::breakSummaryOf(const QString &id) const
{
    // An unknown id gives a default summary that carries that id, so callers never get an empty
    // id.
    BreakSummary summary = m_breaks.value(id);
    summary.virtualMachineId = id;
    return summary;
}

QVariantMap WorkstationStore::breakSummary(const QString &id) const
{
    return breakSummaryOf(id).toVariant();
}

QVariantList WorkstationStore::noticesVariant() const
{
    QVariantList list;
    for (const BreakNotice &notice : m_notices)
        list.append(notice.toVariant());
    return list;
}

void WorkstationStore::dismissNotice(int id)
{
    // No signal is sent when nothing matched, for example when the notice was already dropped by
    // the four-notice limit or dismissed by hand before its timer fired.
    const auto removed = m_notices.removeIf([id](const BreakNotice &notice) { return notice.id == id; });
    if (removed > 0)
        Q_EMIT noticesChanged();
}

} // namespace korvane
