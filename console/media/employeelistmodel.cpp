#include "console/media/employeelistmodel.h"

namespace korvane::media {

EmployeeListModel::EmployeeListModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, [this] {
            Q_EMIT countChanged();
            refreshChosen();
        });
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        Q_EMIT countChanged();
        refreshChosen();
    });
    connect(this, &QAbstractItemModel::layoutChanged, this, [this] { refreshChosen(); });
}

void EmployeeListModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    setSourceModel(store);
    Q_EMIT storeChanged();
    refreshChosen();
}

void EmployeeListModel::setSearchText(const QString &text)
{
    const QString needle = text.trimmed();
    if (m_needle == needle)
        return;
    m_needle = needle;
    invalidateFilter();
    Q_EMIT searchTextChanged();
    Q_EMIT countChanged();
    refreshChosen();
}

bool EmployeeListModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || !m_store)
        return false;
    const auto record = m_store->recordAt(sourceRow);
    if (!record)
        return false;
    if (m_needle.isEmpty())
        return true;
    return record->employee.contains(m_needle, Qt::CaseInsensitive) ||
           record->dept.contains(m_needle, Qt::CaseInsensitive) || record->vm.contains(m_needle, Qt::CaseInsensitive);
}

void EmployeeListModel::choose(const QString &vmId)
{
    m_clicked = vmId;
    refreshChosen();
}

void EmployeeListModel::refreshChosen()
{
    QString chosen;
    for (int row = 0; row < rowCount(); ++row) {
        const QString id = index(row, 0).data(WorkstationStore::IdRole).toString();
        if (row == 0)
            chosen = id;
        if (id == m_clicked) {
            chosen = id;
            break;
        }
    }
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    Q_EMIT chosenChanged();
}

QString EmployeeListModel::chosenVmId() const
{
    return m_chosen;
}

QString EmployeeListModel::chosenEmployee() const
{
    const auto record = m_store ? m_store->recordById(m_chosen) : nullptr;
    return record ? record->employee : QString();
}

} // namespace korvane::media
