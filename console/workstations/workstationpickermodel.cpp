/*
 * Filters the store's rows down to those whose label contains the trimmed, case-folded filter
 * text, and serves two extra roles: the workstation id and the label built from the pattern.
 * Setting the store makes it the source model. Changing the text or the pattern runs the filter
 * again, and a pattern change also tells views that every label changed. The count property is the
 * proxy's rowCount, announced through the four row signals connected in the constructor.
 */
#include "console/workstations/workstationpickermodel.h"

#include "console/workstations/workstationstore.h"

namespace korvane {

WorkstationPickerModel::WorkstationPickerModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Lets the proxy filter again on its own when the store's data changes, so edits to a record
    // move it in or out of the list without a manual invalidate.
    setDynamicSortFilter(true);
    // count stores nothing of its own, so it is announced whenever the proxy's rows are inserted,
    // removed, reset or laid out again.
    connect(this, &QAbstractItemModel::rowsInserted, this, &WorkstationPickerModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &WorkstationPickerModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &WorkstationPickerModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &WorkstationPickerModel::countChanged);
}

void WorkstationPickerModel::setStore(WorkstationStore *store)
{
    // Setting the same store again would otherwise reset the proxy and every view bound to it.
    if (m_store == store)
        return;
    m_store = store;
    setSourceModel(store);
    Q_EMIT storeChanged();
}

void WorkstationPickerModel::setFilterText(const QString &text)
{
    if (m_filterText == text)
        return;
    m_filterText = text;
    // filterText keeps the raw text for the property, while the filter uses the trimmed,
    // case-folded needle. Going from "Ana" to " Ana" changes filterText but not the needle, so no
    // new filter pass runs.
    const QString needle = text.trimmed().toCaseFolded();
    if (needle != m_needle) {
        m_needle = needle;
        invalidateFilter();
    }
    Q_EMIT filterTextChanged();
}

void WorkstationPickerModel::setLabelPattern(const QString &pattern)
{
    // An empty pattern falls back to the default, so labelPattern never reads empty.
    const QString effective = pattern.isEmpty() ? DefaultPattern : pattern;
    if (m_pattern == effective)
        return;
    m_pattern = effective;
    // Matching is done against labels, so a new pattern changes which rows pass as well as what
    // each row shows. Both the filter and the LabelRole of every remaining row are refreshed, and
    // the row-count check avoids building an index at row -1 when the model is empty.
    invalidateFilter();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {LabelRole});
    Q_EMIT labelPatternChanged();
}

QString WorkstationPickerModel::labelFor(const workstations::WorkstationRecord &record, const QString &pattern)
{
    QString label;
    label.reserve(pattern.size() + 32);
    // Copies the pattern one character at a time. A '{' whose matching '}' encloses a known
    // placeholder is replaced by the record's field; an unknown name or an unclosed '{' is copied
    // literally. For example, "{employee} ({code})" with employee "Ana Ruiz" and vmId "VM-7" gives
    // "Ana Ruiz (VM-7)", while "{x}" stays "{x}".
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 1);
            // indexOf returns -1 when no '}' follows, so this test rejects an unclosed brace.
            if (close > i) {
                const QStringView name = QStringView(pattern).mid(i + 1, close - i - 1);
                const QString *value = nullptr;
                if (name == u"employee")
                    value = &record.employee;
                else if (name == u"name")
                    value = &record.vm;
                else if (name == u"code")
                    value = &record.vmId;
                else if (name == u"id")
                    value = &record.id;
                else if (name == u"dept")
                    value = &record.dept;
                else if (name == u"ip")
                    value = &record.ip;
                if (value) {
                    label += *value;
                    // Jumping to the '}' lets the loop's ++i step past it.
                    i = close;
                    continue;
                }
            }
        }
        label += pattern.at(i);
    }
    return label;
}

QString WorkstationPickerModel::labelOf(const QString &workstationId) const
{
    if (!m_store)
        return {};
    // Looks the record up by id rather than by row, so this also works for workstations the filter
    // currently hides.
    const auto record = m_store->recordById(workstationId);
    return record ? labelFor(*record, m_pattern) : QString();
}

QString WorkstationPickerModel::idAt(int row) const
{
    // row is a row of this filtered model. A row out of range gives an invalid index, which data
    // turns into an empty QVariant and so an empty string.
    return data(index(row, 0), WorkstationIdRole).toString();
}

QVariant WorkstationPickerModel::data(const QModelIndex &proxyIndex, int role) const
{
    // Every other role passes through to the store unchanged.
    if (role != WorkstationIdRole && role != LabelRole)
        return QSortFilterProxyModel::data(proxyIndex, role);
    if (!m_store || !proxyIndex.isValid())
        return {};
    // Converts the filtered row to the store's row before asking the store for the record.
    const auto record = m_store->recordAt(mapToSource(proxyIndex).row());
    if (!record)
        return {};
    return role == WorkstationIdRole ? QVariant(record->id) : QVariant(labelFor(*record, m_pattern));
}

QHash<int, QByteArray> WorkstationPickerModel::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(WorkstationIdRole, QByteArrayLiteral("workstationId"));
    names.insert(LabelRole, QByteArrayLiteral("label"));
    return names;
}

bool WorkstationPickerModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The list is flat: rows under any parent are rejected, and with no store nothing is shown. An
    // empty needle accepts every row.
    if (sourceParent.isValid() || !m_store)
        return false;
    if (m_needle.isEmpty())
        return true;
    const auto record = m_store->recordAt(sourceRow);
    // Matches the label, not the raw fields. With the pattern "{name}", typing an employee's name
    // finds nothing.
    return record && labelFor(*record, m_pattern).toCaseFolded().contains(m_needle);
}

} // namespace korvane
