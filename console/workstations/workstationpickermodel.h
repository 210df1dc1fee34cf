#pragma once

#include "console/workstations/workstationrecord.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace korvane {

class WorkstationStore;

/// The rows of a workstation chooser: the store's workstations whose label contains the typed text
/// (case-insensitive), in store order. The label is the caller's pattern filled from the record, so each
/// screen names workstations its own way without copying the estate.
///
/// Placeholders: {employee}, {name} (the workstation's name), {code} (its code), {id}, {dept}, {ip}.
class WorkstationPickerModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(QString labelPattern READ labelPattern WRITE setLabelPattern NOTIFY labelPatternChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { WorkstationIdRole = Qt::UserRole + 500, LabelRole };

    static inline const QString DefaultPattern = QStringLiteral("{employee} · {name}");

    explicit WorkstationPickerModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    QString labelPattern() const { return m_pattern; }
    void setLabelPattern(const QString &pattern);
    int count() const { return rowCount(); }

    /// The label of one workstation; empty when the store does not know it.
    Q_INVOKABLE QString labelOf(const QString &workstationId) const;
    /// The workstation id of a row of this model.
    Q_INVOKABLE QString idAt(int row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The label of a record under a pattern (pure; tested on its own).
    static QString labelFor(const workstations::WorkstationRecord &record, const QString &pattern);

Q_SIGNALS:
    void storeChanged();
    void filterTextChanged();
    void labelPatternChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<WorkstationStore> m_store;
    QString m_filterText;
    QString m_needle;
    QString m_pattern = DefaultPattern;
};

} // namespace korvane
