#pragma once

#include "console/workstations/workstationstatus.h"
#include "console/workstations/workstationstore.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <vector>

namespace korvane::employees {

/// The Employees table: the store's records in the chosen department that match the search, in store
/// order, with today's breaks beside each.
class EmployeeRowsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rows belong to the Employees view-model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        BreakTodayRole = Qt::UserRole + 500,
        OnBreakRole,
        OverBreakRole,
        CanViewRole,
        ViewHintRole,
        WorkstationIdRole,
    };

    explicit EmployeeRowsModel(QObject *parent = nullptr);

    void setStore(WorkstationStore *store);
    /// Empty optional: every department.
    void setDepartment(std::optional<QString> department);
    void setSearch(const QString &searchText);
    int count() const { return rowCount(); }
    /// The break columns of one workstation changed.
    void breaksChangedFor(const QString &vmId);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<WorkstationStore> m_store;
    std::optional<QString> m_department;
    QString m_needle;
};

/// The Employees section's figures, filters and texts over the workstation store. The figures follow
/// the store event by event: a status or break change updates a few counters instead of walking the
/// estate; only rows inserted, removed or moved (a reload) count everything again.
class EmployeesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    /// 0 = "All", else the department at `departments[index - 1]`.
    Q_PROPERTY(int departmentIndex READ departmentIndex WRITE setDepartmentIndex NOTIFY departmentChanged)
    /// `[{label, value}]` after "All": the distinct departments, sorted; the empty one shows as "—".
    Q_PROPERTY(QVariantList departments READ departments NOTIFY departmentsChanged)
    /// `[{label, value, footnote}]`: Workstations, Online, On Break, Offline, Departments.
    Q_PROPERTY(QVariantList figures READ figures NOTIFY figuresChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(QString subheading READ subheading NOTIFY figuresChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY headingChanged)
    Q_PROPERTY(bool canAddWorkstation READ canAddWorkstation NOTIFY roleChanged)
    Q_PROPERTY(korvane::employees::EmployeeRowsModel *rows READ rows CONSTANT)

public:
    explicit EmployeesViewModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    int departmentIndex() const { return m_departmentIndex; }
    void setDepartmentIndex(int index);
    QVariantList departments() const;
    QVariantList figures() const;
    QString heading() const;
    QString subheading() const;
    QString footer() const;
    bool canAddWorkstation() const;
    EmployeeRowsModel *rows() { return &m_rows; }

    // The figures, for tests and benchmarks.
    int total() const { return int(m_facts.size()); }
    int online() const { return m_byStatus[size_t(workstations::WorkstationStatus::Connected)]; }
    int offline() const { return m_byStatus[size_t(workstations::WorkstationStatus::Offline)]; }
    int onBreak() const { return m_onBreak; }
    int departmentCount() const { return int(m_departments.size()); }

Q_SIGNALS:
    void storeChanged();
    void searchTextChanged();
    void roleChanged();
    void departmentChanged();
    void departmentsChanged();
    void figuresChanged();
    void headingChanged();

private:
    struct RowFacts {
        workstations::WorkstationStatus status = workstations::WorkstationStatus::Offline;
        QString dept;
    };
    struct BreakState {
        bool onBreak = false;
        bool overstay = false;
        qint64 total = 0;
        bool operator==(const BreakState &) const = default;
    };

    void rebuild();
    void rowsChanged(int first, int last);
    void breaksUpdated();
    void addDepartment(const QString &dept);
    void removeDepartment(const QString &dept);
    void applyDepartmentFilter();

    QPointer<WorkstationStore> m_store;
    QString m_searchText;
    QString m_role;
    int m_departmentIndex = 0;
    std::optional<QString> m_chosenDepartment;
    std::vector<RowFacts> m_facts;
    std::array<int, 7> m_byStatus{};
    QMap<QString, int> m_departments; // sorted, with the number of workstations in each
    bool m_departmentsDirty = false;
    QHash<QString, BreakState> m_breaks;
    int m_onBreak = 0;
    EmployeeRowsModel m_rows;
};

} // namespace korvane::employees
