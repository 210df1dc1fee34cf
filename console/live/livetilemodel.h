#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace korvane::live {

/// The tiles of the grid's current page, keyed by workstation id. A new page is applied as removes,
/// moves and inserts, so a tile whose workstation stays on the page keeps its delegate, and with it
/// its viewing session, while the order around it changes.
class LiveTileModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { VmIdRole = Qt::UserRole + 1, LargeRole, RowRole, ColumnRole, ColumnSpanRole };

    explicit LiveTileModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList ids() const { return m_ids; }
    /// The grid's column count for the layout (the featured layout uses six: two tiles of three over
    /// three tiles of two).
    int columns() const { return m_columns; }

    /// `layout` is "featured", "single" or "columns"; `columns` is the column count for "columns".
    void apply(const QStringList &ids, const QString &layout, int columns);

private:
    struct Place {
        int row = 0;
        int column = 0;
        int span = 1;
        bool large = false;
        bool operator==(const Place &) const = default;
    };
    Place placeOf(int index) const;

    QStringList m_ids;
    QString m_layout = QStringLiteral("columns");
    int m_columns = 1;
};

} // namespace korvane::live
