/*
 * Keeps the rows of a findings list in step with each new list of findings without rebuilding
 * them. setFindings finds the rows equal at the start and at the end, overwrites the overlapping
 * middle rows in place and removes or inserts only the surplus, with the matching model signals.
 * data() turns each row into its text and error flag under the roles that roleNames() names for
 * QML, and m_errors is recounted after every change so that hasError follows the rows.
 */
#include "console/policies/findingsmodel.h"

#include <algorithm>

namespace korvane::policies {

FindingsModel::FindingsModel(QObject *parent) : QAbstractListModel(parent) {}

void FindingsModel::setFindings(const QList<DomainFinding> &findings)
{
    const qsizetype oldSize = m_findings.size();
    const qsizetype newSize = findings.size();
    qsizetype head = 0;
    while (head < oldSize && head < newSize && m_findings[head] == findings[head])
        ++head;
    // Same findings in the same order: no signal is sent, so views keep their rows untouched.
    if (head == oldSize && head == newSize)
        return;
    qsizetype tail = 0;
    // The tail is bounded by what the head left over, so the kept start and end never overlap;
    // e.g. old [a,b,c] and new [a,c] give head 1, tail 1, oldMiddle 1, newMiddle 0, and only row 1
    // is removed.
    while (tail < oldSize - head && tail < newSize - head && m_findings[oldSize - 1 - tail] == findings[newSize - 1 - tail])
        ++tail;
    // Rows head .. oldSize - tail - 1 become head .. newSize - tail - 1: rows that stay in place change,
    // the rest are removed or inserted.
    const qsizetype oldMiddle = oldSize - head - tail;
    const qsizetype newMiddle = newSize - head - tail;
    const qsizetype replaced = std::min(oldMiddle, newMiddle);
    for (qsizetype i = head; i < head + replaced; ++i)
        m_findings[i] = findings[i];
    if (replaced > 0)
        Q_EMIT dataChanged(index(int(head)), index(int(head + replaced - 1)));
    if (oldMiddle > newMiddle) {
        beginRemoveRows({}, int(head + replaced), int(head + oldMiddle - 1));
        m_findings.remove(head + replaced, oldMiddle - newMiddle);
        endRemoveRows();
    } else if (newMiddle > oldMiddle) {
        // The new rows are filled before endInsertRows, so a view reading them on insertion
        // already sees the findings.
        beginInsertRows({}, int(head + replaced), int(head + newMiddle - 1));
        m_findings.insert(head + replaced, newMiddle - oldMiddle, DomainFinding{});
        for (qsizetype i = head + replaced; i < head + newMiddle; ++i)
            m_findings[i] = findings[i];
        endInsertRows();
    }
    // Counted over all rows, because a replaced or removed row may change whether any error is
    // left.
    m_errors = std::count_if(m_findings.cbegin(), m_findings.cend(), [](const DomainFinding &f) { return f.error; });
    // hasError shares countChanged, so a same-size replacement must notify too, since an error
    // flag may have flipped.
    if (oldSize != newSize || replaced > 0)
        Q_EMIT countChanged();
}

int FindingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_findings.size());
}

QVariant FindingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DomainFinding &f = m_findings[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case FindingTextRole:
        return QString(f.entry + QStringLiteral(" — ") + f.message);
    case IsErrorRole:
        return f.error;
    default:
        return {};
    }
}

QHash<int, QByteArray> FindingsModel::roleNames() const
{
    return {{FindingTextRole, "findingText"}, {IsErrorRole, "isError"}};
}

} // namespace korvane::policies
