#pragma once

#include "console/policies/filterrules.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace korvane::policies {

/// The findings under one website list, as rows ("{entry} — {message}", error). A new set of findings
/// replaces only the rows that differ (same rows at the start and the end are kept), so a keystroke in a
/// long list does not rebuild what the view shows.
class FindingsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the filter editors.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY countChanged)

public:
    enum Role { FindingTextRole = Qt::UserRole + 1, IsErrorRole };

    explicit FindingsModel(QObject *parent = nullptr);

    void setFindings(const QList<DomainFinding> &findings);
    const QList<DomainFinding> &findings() const { return m_findings; }
    int count() const { return int(m_findings.size()); }
    bool hasError() const { return m_errors > 0; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<DomainFinding> m_findings;
    qsizetype m_errors = 0;
};

} // namespace korvane::policies
