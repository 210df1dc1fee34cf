#pragma once

#include "console/workstations/workstationstatus.h"

#include <QPointer>
#include <QSortFilterProxyModel>

#include <optional>

namespace korvane {

class WorkstationStore;

/// The Virtual Machines table's rows: the store's records that pass the status filter and the search,
/// in store order. Filtering reads the shared records directly, without going through QVariant, so a
/// keystroke over ten thousand rows stays well inside a frame.
class VmFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit VmFilterModel(QObject *parent = nullptr);

    void setStore(WorkstationStore *store);
    /// Nothing shows every status.
    void setStatusFilter(std::optional<workstations::WorkstationStatus> status);
    void setSearchText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<WorkstationStore> m_store;
    std::optional<workstations::WorkstationStatus> m_status;
    QString m_needle;
};

} // namespace korvane
