/*
 * Backs the Virtual Machines section. A VmFilterModel proxy over the WorkstationStore supplies the
 * rows, and the proxy's row changes and the store's count are turned into countsChanged, which the
 * counts, heading and footer depend on. Search text and status filter pass through to the proxy,
 * and an unknown status value is normalised to "all". The details panel keeps a copy of the opened
 * record and refreshes it when the store changes. deleteWorkstation runs one store deletion at a
 * time and reports the outcome through signals.
 */
#include "console/workstations/virtualmachinesviewmodel.h"

#include "console/workstations/workstationstore.h"

namespace korvane {

using namespace workstations;

VirtualMachinesViewModel::VirtualMachinesViewModel(QObject *parent) : QObject(parent)
{
    // Each proxy signal that can change the number of shown rows announces the counts again, so
    // shownCount, heading and footerText are read anew.
    const auto counts = [this] { Q_EMIT countsChanged(); };
    connect(&m_rows, &QAbstractItemModel::rowsInserted, this, counts);
    connect(&m_rows, &QAbstractItemModel::rowsRemoved, this, counts);
    connect(&m_rows, &QAbstractItemModel::modelReset, this, counts);
    connect(&m_rows, &QAbstractItemModel::layoutChanged, this, counts);
}

void VirtualMachinesViewModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    // Connections to the old store are cut so its signals stop reaching this model after a switch.
    for (const auto &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    // The proxy gets the same store before any signal goes out, so readers see the rows and the
    // store agree.
    m_rows.setStore(store);
    if (m_store) {
        const auto details = [this] { refreshDetails(); };
        // countChanged feeds totalCount; the other connections keep the open details record
        // current.
        m_storeConnections << connect(m_store, &WorkstationStore::countChanged, this,
                                      [this] { Q_EMIT countsChanged(); })
                           << connect(m_store, &QAbstractItemModel::dataChanged, this,
                                      [this](const QModelIndex &from, const QModelIndex &to) {
                                          if (m_detailsId.isEmpty())
                                              return;
                                          // A data change refreshes the panel only when its range
                                          // covers the open row. If rows 3 to 5 change and the
                                          // panel shows row 4, it refreshes; if it shows row 7,
                                          // nothing happens.
                                          const int row = m_store->rowOf(m_detailsId);
                                          if (row >= from.row() && row <= to.row())
                                              refreshDetails();
                                      })
                           << connect(m_store, &QAbstractItemModel::rowsRemoved, this, details)
                           << connect(m_store, &QAbstractItemModel::modelReset, this, details)
                           << connect(m_store, &QAbstractItemModel::layoutChanged, this, details);
    }
    Q_EMIT storeChanged();
    Q_EMIT countsChanged();
    // The panel takes its record from the new store right away.
    refreshDetails();
}

void VirtualMachinesViewModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    m_rows.setSearchText(text);
    Q_EMIT searchTextChanged();
    // A new search changes which rows pass, and so shownCount, the heading and the footer.
    Q_EMIT countsChanged();
}

void VirtualMachinesViewModel::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
}

bool VirtualMachinesViewModel::canDelete() const
{
    return m_role == QLatin1String("SuperAdministrator");
}

void VirtualMachinesViewModel::setStatusFilter(const QString &value)
{
    const auto status = statusFromValue(value);
    // A value statusFromValue does not know is stored as "" with no status filter, so "bogus"
    // shows every VM. If "" was already set, nothing is emitted.
    const QString normalised = status ? value : QString();
    if (m_statusFilter == normalised)
        return;
    m_statusFilter = normalised;
    m_rows.setStatusFilter(status);
    Q_EMIT statusFilterChanged();
    Q_EMIT countsChanged();
}

QVariantList VirtualMachinesViewModel::filterOptions() const
{
    // The first option's empty value matches the "" that setStatusFilter stores for "no filter".
    QVariantList options{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("label"), QStringLiteral("All VMs")},
                                     {QStringLiteral("tone"), QStringLiteral("info")}}};
    for (WorkstationStatus status : filterOrder()) {
        options.append(QVariantMap{{QStringLiteral("value"), statusValue(status)},
                                   {QStringLiteral("label"), statusLabel(status)},
                                   {QStringLiteral("tone"), statusTone(status)}});
    }
    return options;
}

int VirtualMachinesViewModel::totalCount() const
{
    return m_store ? m_store->count() : 0;
}

QString VirtualMachinesViewModel::heading() const
{
    const QString title = QStringLiteral("Virtual Machines");
    // Without a search, the bare title shows whatever the count.
    if (m_searchText.isEmpty())
        return title;
    const int n = shownCount();
    // With a search and 1 match this gives "Virtual Machines — 1 result"; with 3 matches it gives
    // "Virtual Machines — 3 results".
    return n == 1 ? title + QStringLiteral(" — 1 result") : title + QStringLiteral(" — %1 results").arg(n);
}

QString VirtualMachinesViewModel::footerText() const
{
    // For example, "Showing 3 of 10 virtual machines". The first number counts rows after both the
    // status filter and the search.
    return QStringLiteral("Showing %1 of %2 virtual machines").arg(shownCount()).arg(totalCount());
}

void VirtualMachinesViewModel::setLockedOutIds(const QStringList &ids)
{
    // A polled list equal to the current one emits nothing.
    if (m_lockedOutIds == ids)
        return;
    m_lockedOutIds = ids;
    Q_EMIT lockedOutIdsChanged();
}

void VirtualMachinesViewModel::setMaintenanceIds(const QStringList &ids)
{
    if (m_maintenanceIds == ids)
        return;
    m_maintenanceIds = ids;
    Q_EMIT maintenanceIdsChanged();
}

QString VirtualMachinesViewModel::deleteExplanation() const
{
    return QStringLiteral(
        "Permanently removes this machine and its monitoring data (sessions, recordings, activity, "
        "policies). The audit trail is kept. This cannot be undone. An employee account attached to "
        "it must be deleted first, from Employees.");
}

void VirtualMachinesViewModel::toggleDetails(const QString &id)
{
    // Clicking the open row again closes the panel, and so does an empty id.
    if (m_detailsId == id || id.isEmpty()) {
        closeDetails();
        return;
    }
    m_detailsId = id;
    // The old record is cleared first. If the new id is missing from the store, the panel is then
    // empty instead of showing the previous workstation.
    m_detailsRecord.clear();
    refreshDetails();
}

void VirtualMachinesViewModel::closeDetails()
{
    if (m_detailsId.isEmpty())
        return;
    m_detailsId.clear();
    m_detailsRecord.clear();
    Q_EMIT detailsChanged();
}

void VirtualMachinesViewModel::refreshDetails()
{
    if (m_detailsId.isEmpty())
        return;
    // A workstation that vanished keeps showing as it was when the panel opened.
    const QVariantMap current = m_store ? m_store->get(m_detailsId) : QVariantMap();
    // An empty map from the store keeps the last copy, yet detailsChanged is still emitted.
    if (!current.isEmpty())
        m_detailsRecord = current;
    Q_EMIT detailsChanged();
}

QString VirtualMachinesViewModel::deleteSubject(const QString &id) const
{
    const auto record = m_store ? m_store->recordById(id) : nullptr;
    // Without a store or with an unknown id, the subject is an empty string.
    if (!record)
        return {};
    QString subject = record->vm + QStringLiteral(" · ") + record->vmId;
    if (!record->employee.isEmpty())
        subject += QStringLiteral(" · ") + record->employee;
    return subject;
}

void VirtualMachinesViewModel::deleteWorkstation(const QString &id)
{
    // Deleting needs the SuperAdministrator role, no deletion already running, a store and an id.
    if (!canDelete() || m_deleting || !m_store || id.isEmpty())
        return;
    setDeleting(true);
    runDelete(id);
}

QCoro::Task<> VirtualMachinesViewModel::runDelete(QString id)
{
    QPointer<VirtualMachinesViewModel> self(this);
    // The store is held in its own QPointer because it may be destroyed during the await while
    // this model lives on.
    QPointer<WorkstationStore> store = m_store;
    // An empty optional means success; a message means failure.
    const std::optional<QString> error = co_await store->deleteWorkstation(id);
    if (!self)
        co_return;
    setDeleting(false);
    if (error) {
        // A blank or whitespace-only message is replaced with DeleteFailedFallback.
        Q_EMIT deleteFailed(id, error->trimmed().isEmpty() ? DeleteFailedFallback : *error);
        co_return;
    }
    // The panel closes before deleteSucceeded, so listeners already see it closed.
    if (m_detailsId == id)
        closeDetails();
    Q_EMIT deleteSucceeded(id);
    // The reload happens only if the store outlived the deletion.
    if (store)
        store->reload();
}

bool VirtualMachinesViewModel::canView(const QString &status) const
{
    // Only the exact string value of Connected passes; any other or unknown value turns viewing
    // off.
    return status == statusValue(WorkstationStatus::Connected);
}

QString VirtualMachinesViewModel::viewHint(const QString &status) const
{
    // For example, "offline" gives "VM is offline".
    return canView(status) ? QStringLiteral("Open live stream") : QStringLiteral("VM is %1").arg(status);
}

void VirtualMachinesViewModel::setDeleting(bool deleting)
{
    // deletingChanged fires only on a real change.
    if (m_deleting == deleting)
        return;
    m_deleting = deleting;
    Q_EMIT deletingChanged();
}

} // namespace korvane
