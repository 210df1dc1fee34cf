/*
 * Drives one workstation's details panel. It follows the store's record for the chosen id and lays
 * a local status override and a locally saved address over it. Status changes start and stop a
 * five-second presence poll while the workstation is shown as connected. Disconnect, delete,
 * warning dismissal, address adoption and address edits each set a busy flag, run a coroutine and
 * clear the flag when the coroutine returns. A presence generation drops stale poll answers, and
 * each coroutine checks a QPointer to itself before touching state.
 */
#include "console/workstations/workstationpanelmodel.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/formats.h"
#include "console/workstations/readings.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane {

using namespace workstations;

namespace {

QString encodedId(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString messageOr(const QString &message, const QString &fallback)
{
    // An empty or whitespace-only message gives the fallback; any other message is bounded to 300
    // characters.
    return message.trimmed().isEmpty() ? fallback : boundedText(message, 300);
}

} // namespace

WorkstationPanelModel::WorkstationPanelModel(QObject *parent) : QObject(parent)
{
    m_presenceTimer.setInterval(5000);
    // Each tick passes the current generation, so a poll always belongs to the latest shown
    // status.
    connect(&m_presenceTimer, &QTimer::timeout, this, [this] { runPresence(m_presenceGeneration); });
    m_heartbeat.setInterval(1000);
    // The one-second tick only re-emits heartbeatChanged so the relative last-seen text is read
    // again; setHeartbeatTicking starts and stops it.
    connect(&m_heartbeat, &QTimer::timeout, this, &WorkstationPanelModel::heartbeatChanged);
}

WorkstationPanelModel::~WorkstationPanelModel() = default;

void WorkstationPanelModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    for (const auto &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    // The activity model uses the store's api client and changes with the store.
    m_activity.setApi(store ? store->api() : nullptr);
    if (m_store) {
        const auto refresh = [this] { refreshRecord(); };
        m_storeConnections << connect(m_store, &QAbstractItemModel::dataChanged, this,
                                      [this](const QModelIndex &from, const QModelIndex &to) {
                                          // Only a data change whose range covers this
                                          // workstation's row refreshes the record.
                                          const int row = m_store->rowOf(m_id);
                                          if (row >= from.row() && row <= to.row())
                                              refreshRecord();
                                      })
                           << connect(m_store, &QAbstractItemModel::rowsInserted, this, refresh)
                           << connect(m_store, &QAbstractItemModel::rowsRemoved, this, refresh)
                           << connect(m_store, &QAbstractItemModel::modelReset, this, refresh)
                           << connect(m_store, &QAbstractItemModel::layoutChanged, this, refresh)
                           << connect(m_store, &WorkstationStore::estateApplied, this, refresh);
    }
    Q_EMIT storeChanged();
    refreshRecord();
}

void WorkstationPanelModel::setWorkstationId(const QString &id)
{
    if (m_id == id)
        return;
    // One panel shows one workstation: its state starts afresh with another.
    m_id = id;
    // Everything tied to the previous workstation is reset. Clearing m_lastShown makes the next
    // applyStatusChange treat the status as new, and raising the generation drops a poll still
    // pending for the old id.
    m_record.reset();
    m_override.reset();
    m_lastShown.reset();
    m_presence.reset();
    m_presenceFailed = false;
    ++m_presenceGeneration;
    m_handledAtUtc.reset();
    m_savedAddress.reset();
    m_activity.setVmId(id);
    refreshRecord();
}

void WorkstationPanelModel::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    // The role feeds the rights, the danger actions' availability and the identity card, so all
    // three are announced.
    Q_EMIT rightsChanged();
    Q_EMIT busyChanged();
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::setManageGuard(bool value)
{
    if (m_manageGuard == value)
        return;
    m_manageGuard = value;
    Q_EMIT rightsChanged();
}

void WorkstationPanelModel::setDeleteRecordings(bool value)
{
    if (m_deleteRecordings == value)
        return;
    m_deleteRecordings = value;
    Q_EMIT rightsChanged();
}

PanelRights WorkstationPanelModel::rights() const
{
    return panelRightsOf(m_role, m_manageGuard, m_deleteRecordings);
}

QVariantList WorkstationPanelModel::tabs() const
{
    // Each tab says whether the current rights may manage it.
    const PanelRights r = rights();
    QVariantList list;
    for (const PanelTab &tab : panelTabs()) {
        list.append(QVariantMap{{QStringLiteral("id"), tab.id},
                                {QStringLiteral("label"), tab.label},
                                {QStringLiteral("canManage"), mayManageTab(tab.id, r)}});
    }
    return list;
}

void WorkstationPanelModel::selectTab(const QString &id)
{
    bool knownTab = false;
    // Ids not in panelTabs() are ignored, so currentTab only ever holds a listed tab.
    for (const PanelTab &tab : panelTabs())
        knownTab = knownTab || tab.id == id;
    if (!knownTab)
        return;
    if (m_currentTab != id) {
        m_currentTab = id;
        Q_EMIT currentTabChanged();
    }
    // The activity tab reloads on every selection, even when it is already current.
    if (id == QLatin1String("activity"))
        m_activity.reload();
}

void WorkstationPanelModel::refreshRecord()
{
    if (m_store && !m_id.isEmpty()) {
        // A workstation that vanished keeps showing as it was.
        if (auto current = m_store->recordById(m_id))
            m_record = std::move(current);
    }
    // The address saved here shows until the store's record carries it.
    if (m_savedAddress && m_record && m_record->ip == *m_savedAddress)
        m_savedAddress.reset();
    // Presence is settled before the change signals, so readers see a matching state.
    applyStatusChange();
    Q_EMIT recordChanged();
    Q_EMIT identityChanged();
    Q_EMIT overviewChanged();
    Q_EMIT heartbeatChanged();
}

void WorkstationPanelModel::applyStatusChange()
{
    const WorkstationStatus shown = shownStatusValue();
    // On the first call m_lastShown is empty, so the status always counts as new.
    if (m_lastShown == shown)
        return;
    m_lastShown = shown;
    // Raising the generation drops any poll answer that belongs to the previous status.
    ++m_presenceGeneration;
    // Polling needs a record and a shown Connected status. It runs once at once and then every
    // five seconds.
    if (shown == WorkstationStatus::Connected && m_record) {
        m_presenceTimer.start();
        runPresence(m_presenceGeneration);
    } else {
        m_presenceTimer.stop();
        m_presence.reset();
        m_presenceFailed = false;
        Q_EMIT presenceChanged();
    }
    Q_EMIT busyChanged();
}

QCoro::Task<> WorkstationPanelModel::runPresence(quint64 generation)
{
    QPointer<WorkstationPanelModel> self(this);
    QPointer<WorkstationStore> store = m_store;
    if (!store || m_id.isEmpty())
        co_return;
    // The id is copied so the request stays for the workstation it started with.
    const QString id = m_id;
    const Outcome<PresenceInfo> outcome = co_await store->presence(id);
    // An answer for an earlier status (or another workstation) is dropped.
    if (!self || generation != m_presenceGeneration)
        co_return;
    if (outcome.ok()) {
        m_presence = outcome.value;
        m_presenceFailed = false;
    } else {
        // A failure keeps the last good presence and sets the failed flag; presenceLineOf decides
        // how both are shown.
        m_presenceFailed = true;
    }
    Q_EMIT presenceChanged();
}

QVariantMap WorkstationPanelModel::recordVariant() const
{
    return m_record ? recordToVariant(*m_record) : QVariantMap();
}

WorkstationStatus WorkstationPanelModel::shownStatusValue() const
{
    // The override wins over the record; with neither, the status is Offline.
    if (m_override)
        return *m_override;
    return m_record ? m_record->status : WorkstationStatus::Offline;
}

QString WorkstationPanelModel::shownStatus() const
{
    return statusValue(shownStatusValue());
}

QString WorkstationPanelModel::statusLabel() const
{
    return workstations::statusLabel(shownStatusValue());
}

QString WorkstationPanelModel::statusTone() const
{
    return workstations::statusTone(shownStatusValue());
}

bool WorkstationPanelModel::statusPulses() const
{
    return workstations::statusPulses(shownStatusValue());
}

QString WorkstationPanelModel::subline() const
{
    if (!m_record)
        return {};
    return m_record->dept + QStringLiteral(" · ") + m_record->email;
}

QVariantList WorkstationPanelModel::loadBars() const
{
    if (!m_record)
        return {};
    // All three bars pass the same thresholds to readUtilisation.
    return {QVariantMap{{QStringLiteral("label"), QStringLiteral("CPU")},
                        {QStringLiteral("reading"), readUtilisation(m_record->cpu, 80, 60).toVariant()}},
            QVariantMap{{QStringLiteral("label"), QStringLiteral("RAM")},
                        {QStringLiteral("reading"), readUtilisation(m_record->ram, 80, 60).toVariant()}},
            QVariantMap{{QStringLiteral("label"), QStringLiteral("NET")},
                        {QStringLiteral("reading"), readUtilisation(m_record->net, 80, 60).toVariant()}}};
}

PresenceLine WorkstationPanelModel::presenceLineValue() const
{
    return presenceLineOf(shownStatusValue(), m_presence, m_presenceFailed);
}

QVariantMap WorkstationPanelModel::presenceLine() const
{
    const PresenceLine line = presenceLineValue();
    return {{QStringLiteral("visible"), line.visible},
            {QStringLiteral("text"), line.text},
            {QStringLiteral("live"), line.live},
            {QStringLiteral("unavailable"), line.unavailable},
            {QStringLiteral("viewers"), line.viewers}};
}

bool WorkstationPanelModel::canDisconnect() const
{
    // This is false while a disconnect runs and whenever the shown status is Offline, which
    // includes after a successful disconnect.
    return superAdministrator() && !m_disconnecting && shownStatusValue() != WorkstationStatus::Offline;
}

QString WorkstationPanelModel::deleteText() const
{
    return deleteMachineText(m_record ? m_record->vm : QString());
}

void WorkstationPanelModel::disconnectMachine()
{
    // A client to send the request is needed as well as the rights.
    if (!canDisconnect() || !m_store || !m_store->api())
        return;
    m_disconnecting = true;
    m_dangerError.clear();
    Q_EMIT busyChanged();
    runDisconnect();
}

QCoro::Task<> WorkstationPanelModel::runDisconnect()
{
    QPointer<WorkstationPanelModel> self(this);
    QPointer<ApiClient> api = m_store->api();
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const QString path = QStringLiteral("/api/vms/%1/disconnect").arg(encodedId(m_id));
    const ApiResponse response = co_await api->apiRequest(path, options);
    if (!self)
        co_return;
    m_disconnecting = false;
    if (response.ok()) {
        // Kept until the panel closes, whatever the agent reports meanwhile.
        m_override = WorkstationStatus::Offline;
        // With the override set to Offline, this stops the presence poll and clears its line.
        applyStatusChange();
        Q_EMIT recordChanged();
        Q_EMIT overviewChanged();
    } else {
        // The server's message is used, else DisconnectFallback; the override stays unset.
        m_dangerError = messageOr(toApiError(response, DisconnectFallback).message, DisconnectFallback);
    }
    Q_EMIT busyChanged();
}

void WorkstationPanelModel::askDelete()
{
    // Deleting takes two steps: askDelete opens the confirmation, and confirmDelete runs it.
    if (!superAdministrator() || m_deleting)
        return;
    m_confirmingDelete = true;
    Q_EMIT busyChanged();
}

void WorkstationPanelModel::cancelDelete()
{
    if (m_deleting || !m_confirmingDelete)
        return;
    m_confirmingDelete = false;
    Q_EMIT busyChanged();
}

void WorkstationPanelModel::confirmDelete()
{
    if (!superAdministrator() || m_deleting || !m_confirmingDelete || !m_store)
        return;
    m_deleting = true;
    m_dangerError.clear();
    Q_EMIT busyChanged();
    runDelete();
}

QCoro::Task<> WorkstationPanelModel::runDelete()
{
    QPointer<WorkstationPanelModel> self(this);
    QPointer<WorkstationStore> store = m_store;
    // The id is copied before the await so the deletion targets the workstation it started for.
    const QString id = m_id;
    const std::optional<QString> error = co_await store->deleteWorkstation(id);
    if (!self)
        co_return;
    m_deleting = false;
    m_confirmingDelete = false;
    if (error) {
        // On failure the confirmation closes, so the user must ask again to retry.
        m_dangerError = messageOr(*error, WorkstationStore::DeleteFallback);
        Q_EMIT busyChanged();
        co_return;
    }
    Q_EMIT busyChanged();
    // The store reloads before closeRequested, so the list no longer shows the deleted machine.
    reloadStore();
    Q_EMIT closeRequested();
}

void WorkstationPanelModel::reloadStore()
{
    if (m_store)
        m_store->reload();
    // changed is emitted even without a store.
    Q_EMIT changed();
}

std::optional<IdentityVerdict> WorkstationPanelModel::verdict() const
{
    // m_handledAtUtc, set after a dismissal or an address save, goes in with the record; with no
    // record there is no verdict.
    return m_record ? verdictInPanel(*m_record, m_handledAtUtc) : std::nullopt;
}

QVariantMap WorkstationPanelModel::card() const
{
    const auto v = verdict();
    if (!v)
        return {};
    const PanelRights r = rights();
    // Without a verdict the card is an empty map, and QML treats that as no card.
    return identityCardOf(*m_record, *v, shownAddress(), {r.superAdministrator, r.administrator}).toVariant();
}

QString WorkstationPanelModel::shownAddress() const
{
    // A saved address takes priority over the record's until refreshRecord drops it.
    if (m_savedAddress)
        return *m_savedAddress;
    return m_record ? m_record->ip : QString();
}

void WorkstationPanelModel::setCardError(const QString &text)
{
    m_cardError = text;
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::dismissWarning()
{
    const auto v = verdict();
    // Dismissal needs a verdict, the administrator right, no other card action running, and a
    // client.
    if (!v || m_cardBusy || !rights().administrator || !m_store || !m_store->api())
        return;
    m_cardBusy = true;
    m_cardError.clear();
    Q_EMIT identityChanged();
    // The body carries the warning's timestamp, and a successful answer records that same value as
    // handled.
    runDismiss(m_record->tailscaleMismatch->atUtc);
}

QCoro::Task<> WorkstationPanelModel::runDismiss(QString atUtc)
{
    QPointer<WorkstationPanelModel> self(this);
    QPointer<ApiClient> api = m_store->api();
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("mismatchedTailscaleUtc"), atUtc}})
                       .toJson(QJsonDocument::Compact);
    const QString path = QStringLiteral("/api/vms/%1/tailscale-mismatch/dismiss").arg(encodedId(m_id));
    const ApiResponse response = co_await api->apiRequest(path, options);
    if (!self)
        co_return;
    m_cardBusy = false;
    if (response.ok()) {
        // Recording the handled timestamp changes the verdict at once, before the reload arrives.
        m_handledAtUtc = atUtc;
        m_adoptConfirming = false;
        m_cardError.clear();
        Q_EMIT identityChanged();
        Q_EMIT overviewChanged();
        reloadStore();
        co_return;
    }
    const ApiError error = toApiError(response, DismissFallback);
    // DismissFallback covers a body without a message; CardFallback covers a message that is still
    // blank.
    setCardError(messageOr(error.message, CardFallback));
    // The warning changed on the server since it was read: show the new one.
    if (error.code == WarningChangedCode)
        reloadStore();
}

void WorkstationPanelModel::askAdopt()
{
    // Adoption is offered only while the card carries an adoptLabel.
    if (m_cardBusy || card().value(QStringLiteral("adoptLabel")).toString().isEmpty())
        return;
    m_adoptConfirming = true;
    m_cardError.clear();
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::cancelAdopt()
{
    if (m_cardBusy)
        return;
    m_adoptConfirming = false;
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::confirmAdopt()
{
    if (!m_adoptConfirming || m_cardBusy || !superAdministrator())
        return;
    const QString address = card().value(QStringLiteral("address")).toString().trimmed();
    // Another computer reported this address: it must pass the same check as a typed one.
    if (!isTailscaleAddress(address)) {
        setCardError(tailscaleAddressRuleText());
        return;
    }
    m_cardBusy = true;
    m_cardError.clear();
    Q_EMIT identityChanged();
    runAdopt(address);
}

QCoro::Task<> WorkstationPanelModel::runAdopt(QString address)
{
    QPointer<WorkstationPanelModel> self(this);
    // On success putAddress has already stored the address and reloaded the store.
    const std::optional<QString> error = co_await putAddress(address, AddressFallback);
    if (!self)
        co_return;
    m_cardBusy = false;
    if (error) {
        setCardError(messageOr(*error, CardFallback));
        co_return;
    }
    // On error the confirmation stays open with the message, so the user can retry or cancel.
    m_adoptConfirming = false;
    Q_EMIT identityChanged();
}

QCoro::Task<std::optional<QString>> WorkstationPanelModel::putAddress(QString address, QString fallback)
{
    QPointer<WorkstationPanelModel> self(this);
    QPointer<ApiClient> api = m_store ? m_store->api() : nullptr;
    // With no client, the fallback text comes back as the error.
    if (!api)
        co_return fallback;
    // The warning's timestamp is taken before the request, so the warning that was shown is the
    // one marked handled.
    const std::optional<QString> warningAt =
        m_record && m_record->tailscaleMismatch ? std::optional(m_record->tailscaleMismatch->atUtc) : std::nullopt;
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("tailscaleAddress"), address.trimmed()}})
                       .toJson(QJsonDocument::Compact);
    const QString path = QStringLiteral("/api/vms/%1/tailscale-address").arg(encodedId(m_id));
    const ApiResponse response = co_await api->apiRequest(path, options);
    // If the model is gone, no error is reported; the callers check self again.
    if (!self)
        co_return std::nullopt;
    const JsonRead<QJsonObject> read = readObject(response, fallback, {QStringLiteral("tailscaleAddress")});
    if (!read.ok() || !read.value->value(QStringLiteral("tailscaleAddress")).isString())
        co_return read.ok() ? fallback : read.error.message;
    // The server's echo, bounded to 100 characters, is shown until the store's record carries it.
    m_savedAddress = boundedText(read.value->value(QStringLiteral("tailscaleAddress")).toString(), 100);
    if (warningAt)
        m_handledAtUtc = warningAt;
    Q_EMIT identityChanged();
    Q_EMIT overviewChanged();
    reloadStore();
    co_return std::nullopt;
}

void WorkstationPanelModel::editAddress()
{
    // Only a Super Administrator can edit, and not while a save runs.
    if (!superAdministrator() || m_addressSaving)
        return;
    m_addressEditing = true;
    m_addressError.clear();
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::cancelAddressEdit()
{
    if (m_addressSaving)
        return;
    m_addressEditing = false;
    m_addressError.clear();
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::saveAddress(const QString &text)
{
    if (!m_addressEditing || m_addressSaving || !superAdministrator())
        return;
    // Invalid text shows the rule text and sends nothing; the editor stays open.
    if (!isTailscaleAddress(text)) {
        m_addressError = tailscaleAddressRuleText();
        Q_EMIT identityChanged();
        return;
    }
    m_addressSaving = true;
    m_addressError.clear();
    Q_EMIT identityChanged();
    runSaveAddress(text.trimmed());
}

QCoro::Task<> WorkstationPanelModel::runSaveAddress(QString address)
{
    QPointer<WorkstationPanelModel> self(this);
    const std::optional<QString> error = co_await putAddress(address, EditorFallback);
    if (!self)
        co_return;
    m_addressSaving = false;
    if (error) {
        // The editor stays open with the error; success closes it.
        m_addressError = messageOr(*error, EditorFallback);
    } else {
        m_addressEditing = false;
        m_addressError.clear();
    }
    Q_EMIT identityChanged();
}

void WorkstationPanelModel::registerAsNew()
{
    // Registering needs the card to offer a registerLabel; the address comes from the same card.
    const QString address = card().value(QStringLiteral("registerLabel")).toString().isEmpty()
                                ? QString()
                                : card().value(QStringLiteral("address")).toString();
    if (address.isEmpty())
        return;
    // The panel asks to close before it hands the address on.
    Q_EMIT closeRequested();
    Q_EMIT registerRequested(address);
}

void WorkstationPanelModel::openLiveStream()
{
    // The stream opens only when footerEnabled() holds and a record exists.
    if (!footerEnabled() || !m_record)
        return;
    Q_EMIT closeRequested();
    Q_EMIT openStreamRequested(m_record->id, m_record->vm, m_record->employee);
}

QVariantList WorkstationPanelModel::machineFactRows() const
{
    if (!m_record)
        return {};
    return workstations::machineFactRows(*m_record, shownAddress(), lastHeartbeat());
}

QString WorkstationPanelModel::lastHeartbeat() const
{
    // The text is relative to now; the heartbeat tick re-emits it so it ages while the panel is
    // open.
    return m_record ? relativeTimeText(m_record->lastSeenUtc, QDateTime::currentDateTimeUtc()) : QString();
}

QVariantList WorkstationPanelModel::securityRows() const
{
    if (!m_record)
        return {};
    // The security rows use the shown status and a binding row built from the verdict and the
    // saved or recorded address.
    return workstations::securityRows(*m_record, shownStatusValue(),
                                      tailscaleBindingRow(*m_record, verdict(), m_savedAddress, shownAddress()));
}

void WorkstationPanelModel::setHeartbeatTicking(bool ticking)
{
    // Only a change of state starts or stops the timer and emits.
    if (ticking == m_heartbeat.isActive())
        return;
    if (ticking)
        m_heartbeat.start();
    else
        m_heartbeat.stop();
    Q_EMIT heartbeatTickingChanged();
}

QVariantList WorkstationPanelModel::metricCards() const
{
    // Metric cards show only when connected() holds; otherwise the unavailable text applies.
    return m_record && connected() ? workstations::metricCards(*m_record) : QVariantList();
}

QString WorkstationPanelModel::metricsUnavailableText() const
{
    return workstations::metricsUnavailableText(shownStatusValue());
}

QVariantList WorkstationPanelModel::streamRows() const
{
    return m_record ? streamQualityRows(*m_record) : QVariantList();
}

} // namespace korvane
