/*
 * A filter proxy that decides each store row from the shared record itself. A row passes when it
 * has a record, matches the status when one is set, and matches the search needle. The setters
 * re-filter only when the stored status or needle actually changes.
 */
#include "console/workstations/vmfiltermodel.h"

#include "console/workstations/readings.h"
#include "console/workstations/workstationstore.h"

namespace korvane {

VmFilterModel::VmFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Rows keep the store's order; a changed row is checked against the filter again.
    setDynamicSortFilter(true);
}

void VmFilterModel::setStore(WorkstationStore *store)
{
    m_store = store;
    setSourceModel(store);
}

void VmFilterModel::setStatusFilter(std::optional<workstations::WorkstationStatus> status)
{
    if (m_status == status)
        return;
    m_status = status;
    invalidateFilter();
}

void VmFilterModel::setSearchText(const QString &text)
{
    // The normalised needle is compared, so input that normalises to the same needle does not
    // re-filter.
    const QString needle = workstations::searchNeedle(text);
    if (needle == m_needle)
        return;
    m_needle = needle;
    invalidateFilter();
}

bool VmFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The store is flat: only top-level rows can pass, and none pass without a store.
    if (sourceParent.isValid() || !m_store)
        return false;
    const auto record = m_store->recordAt(sourceRow);
    if (!record)
        return false;
    if (m_status && record->status != *m_status)
        return false;
    return workstations::matchesSearch(*record, m_needle);
}

} // namespace korvane
