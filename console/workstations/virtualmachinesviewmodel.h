#pragma once

#include "console/workstations/vmfiltermodel.h"
#include "console/workstations/workstationstore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

class WorkstationStore;

/// The Virtual Machines section: the status filter, the header's search, the filtered rows, the
/// counts, the details panel's record and the delete action (Super Administrators only).
class VirtualMachinesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// The signed-in administrator's role; deleting needs SuperAdministrator.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY roleChanged)
    /// "" for all, else a status value such as "connected".
    Q_PROPERTY(QString statusFilter READ statusFilter WRITE setStatusFilter NOTIFY statusFilterChanged)
    /// `[{value, label, tone}]`: "All VMs" then every status, in the filter row's order.
    Q_PROPERTY(QVariantList filterOptions READ filterOptions CONSTANT)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY countsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY countsChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY countsChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    /// The frame's polled sets: workstations with a lockout in effect, and in maintenance mode.
    Q_PROPERTY(QStringList lockedOutIds READ lockedOutIds WRITE setLockedOutIds NOTIFY lockedOutIdsChanged)
    Q_PROPERTY(
        QStringList maintenanceIds READ maintenanceIds WRITE setMaintenanceIds NOTIFY maintenanceIdsChanged)
    /// The workstation whose details panel is open, or "".
    Q_PROPERTY(QString detailsId READ detailsId NOTIFY detailsChanged)
    /// The store's current record for `detailsId`, or the record as it was when the panel opened.
    Q_PROPERTY(QVariantMap detailsRecord READ detailsRecord NOTIFY detailsChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(QString deleteExplanation READ deleteExplanation CONSTANT)

public:
    static inline const QString DeleteFailedFallback = QStringLiteral("Delete failed.");

    explicit VirtualMachinesViewModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool canDelete() const;
    QString statusFilter() const { return m_statusFilter; }
    void setStatusFilter(const QString &value);
    QVariantList filterOptions() const;
    QAbstractItemModel *rows() { return &m_rows; }
    int shownCount() const { return m_rows.rowCount(); }
    int totalCount() const;
    QString heading() const;
    QString footerText() const;
    QString emptyText() const { return QStringLiteral("No VMs match the current filter"); }
    QStringList lockedOutIds() const { return m_lockedOutIds; }
    void setLockedOutIds(const QStringList &ids);
    QStringList maintenanceIds() const { return m_maintenanceIds; }
    void setMaintenanceIds(const QStringList &ids);
    QString detailsId() const { return m_detailsId; }
    QVariantMap detailsRecord() const { return m_detailsRecord; }
    bool deleting() const { return m_deleting; }
    QString deleteExplanation() const;

    /// Opens the details panel for a row, or closes it when it already shows that row.
    Q_INVOKABLE void toggleDetails(const QString &id);
    Q_INVOKABLE void closeDetails();
    /// "{vm} · {vmId}", followed by " · {employee}" when there is an employee name.
    Q_INVOKABLE QString deleteSubject(const QString &id) const;
    /// Deletes a workstation (ignored without the right or while a deletion runs); ends with
    /// `deleteSucceeded` (the panel closes if it showed it, the store reloads) or `deleteFailed`.
    Q_INVOKABLE void deleteWorkstation(const QString &id);
    /// "View" is offered only for a connected workstation.
    Q_INVOKABLE bool canView(const QString &status) const;
    /// "Open live stream", or "VM is {status}" when viewing is not possible.
    Q_INVOKABLE QString viewHint(const QString &status) const;

Q_SIGNALS:
    void storeChanged();
    void searchTextChanged();
    void roleChanged();
    void statusFilterChanged();
    void countsChanged();
    void lockedOutIdsChanged();
    void maintenanceIdsChanged();
    void detailsChanged();
    void deletingChanged();
    void deleteSucceeded(const QString &id);
    void deleteFailed(const QString &id, const QString &message);

private:
    QCoro::Task<> runDelete(QString id);
    void refreshDetails();
    void setDeleting(bool deleting);

    QPointer<WorkstationStore> m_store;
    VmFilterModel m_rows;
    QString m_searchText;
    QString m_role;
    QString m_statusFilter;
    QStringList m_lockedOutIds;
    QStringList m_maintenanceIds;
    QString m_detailsId;
    QVariantMap m_detailsRecord;
    bool m_deleting = false;
    QList<QMetaObject::Connection> m_storeConnections;
};

} // namespace korvane
