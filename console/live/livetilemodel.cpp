#include "console/live/livetilemodel.h"

namespace korvane::live {

LiveTileModel::LiveTileModel(QObject *parent) : QAbstractListModel(parent) {}

int LiveTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QHash<int, QByteArray> LiveTileModel::roleNames() const
{
    return {{VmIdRole, "vmId"},
            {LargeRole, "largeTile"},
            {RowRole, "gridRow"},
            {ColumnRole, "gridColumn"},
            {ColumnSpanRole, "columnSpan"}};
}

LiveTileModel::Place LiveTileModel::placeOf(int index) const
{
    if (m_layout == QLatin1String("featured"))
        return index < 2 ? Place{0, index * 3, 3, true} : Place{1, (index - 2) * 2, 2, false};
    if (m_layout == QLatin1String("single"))
        return Place{index, 0, 1, true};
    const int columns = qMax(1, m_columns);
    return Place{index / columns, index % columns, 1, false};
}

QVariant LiveTileModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Place place = placeOf(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case VmIdRole:
        return m_ids.at(index.row());
    case LargeRole:
        return place.large;
    case RowRole:
        return place.row;
    case ColumnRole:
        return place.column;
    case ColumnSpanRole:
        return place.span;
    default:
        return {};
    }
}

void LiveTileModel::apply(const QStringList &ids, const QString &layout, int columns)
{
    QList<Place> before;
    for (int i = 0; i < m_ids.size(); ++i)
        before << placeOf(i);
    const QStringList oldIds = m_ids;
    m_layout = layout;
    m_columns = layout == QLatin1String("featured") ? 6 : layout == QLatin1String("single") ? 1 : qMax(1, columns);

    // Removes first (from the end, so earlier rows keep their numbers), then each wanted id is moved
    // or inserted into its place in turn.
    for (int row = int(m_ids.size()) - 1; row >= 0; --row) {
        if (ids.contains(m_ids.at(row)))
            continue;
        beginRemoveRows({}, row, row);
        m_ids.removeAt(row);
        endRemoveRows();
    }
    for (int row = 0; row < ids.size(); ++row) {
        if (row < m_ids.size() && m_ids.at(row) == ids.at(row))
            continue;
        const int from = int(m_ids.indexOf(ids.at(row)));
        if (from > row) {
            beginMoveRows({}, from, from, {}, row);
            m_ids.move(from, row);
            endMoveRows();
        } else {
            beginInsertRows({}, row, row);
            m_ids.insert(row, ids.at(row));
            endInsertRows();
        }
    }
    // A tile that stayed may still have a new place in the layout.
    for (int row = 0; row < m_ids.size(); ++row) {
        const int was = int(oldIds.indexOf(m_ids.at(row)));
        if (was >= 0 && was < before.size() && !(before.at(was) == placeOf(row)))
            Q_EMIT dataChanged(index(row), index(row), {LargeRole, RowRole, ColumnRole, ColumnSpanRole});
    }
}

} // namespace korvane::live
