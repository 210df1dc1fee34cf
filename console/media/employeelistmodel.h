#pragma once

#include "console/workstations/workstationstore.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace korvane::media {

/// The media sections' employee column: the store's workstations whose employee, department or
/// workstation name contains the search text, and which one is chosen (the clicked one while it still
/// matches, else the first match). It reads the store and never copies it.
class EmployeeListModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString chosenVmId READ chosenVmId NOTIFY chosenChanged)
    Q_PROPERTY(QString chosenEmployee READ chosenEmployee NOTIFY chosenChanged)

public:
    explicit EmployeeListModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString searchText() const { return m_needle; }
    void setSearchText(const QString &text);
    int count() const { return rowCount(); }
    QString chosenVmId() const;
    QString chosenEmployee() const;

    Q_INVOKABLE void choose(const QString &vmId);

Q_SIGNALS:
    void storeChanged();
    void searchTextChanged();
    void countChanged();
    void chosenChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refreshChosen();

    QPointer<WorkstationStore> m_store;
    QString m_needle;
    QString m_clicked;
    QString m_chosen;
};

} // namespace korvane::media
