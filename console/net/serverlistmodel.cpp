/*
 * Keeps a list model in step with a JSON array fetched by GET from the path a subclass gives.
 * load() sends the request and drops the answer unless its generation is still the newest. It then
 * reads the array with readItems and passes it to applyItems, which keeps the objects and calls
 * mergeItems to turn the difference into insert, remove, move and dataChanged signals. A repeating
 * timer starts silent loads, and setApi and invalidate bump the generation so answers already on
 * their way are dropped.
 */
#include "console/net/serverlistmodel.h"


#include <QJsonValue>
#include <QSet>

namespace korvane {

ServerListModel::ServerListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_refreshTimer.setSingleShot(false);
    // Ticks are skipped, not stopped, while paused or during a visible load; a silent load does
    // not set m_loading, so it does not block the next tick.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (!m_paused && !m_loading)
            refreshSilently();
    });
}

ServerListModel::~ServerListModel() = default;

void ServerListModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    // Bumps the generation so an answer meant for the previous client is dropped; it does not
    // start a load by itself.
    invalidate();
    Q_EMIT apiChanged();
}

void ServerListModel::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    Q_EMIT pausedChanged();
}

void ServerListModel::setRefreshIntervalMs(int interval)
{
    // A negative interval is clamped to 0, which stops the timer; start(interval) restarts the
    // countdown from zero.
    interval = std::max(0, interval);
    if (m_refreshIntervalMs == interval)
        return;
    m_refreshIntervalMs = interval;
    if (interval > 0)
        m_refreshTimer.start(interval);
    else
        m_refreshTimer.stop();
    Q_EMIT refreshIntervalMsChanged();
}

void ServerListModel::reload()
{
    load(true);
}

void ServerListModel::refreshSilently()
{
    load(false);
}

QCoro::Task<> ServerListModel::load(bool visible)
{
    if (!m_api)
        co_return;
    // Each load takes a new number. For example, a visible load takes 4 and a silent tick then
    // takes 5: when 4's answer arrives it is dropped, and 5's answer clears the loading flag that
    // 4 set.
    const quint64 generation = ++m_generation;
    if (visible)
        setLoading(true);
    // The model may be destroyed while the request is awaited, so the guard is checked before any
    // member is touched.
    QPointer<ServerListModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(requestPath());
    // Only the newest load counts; a newer one (or invalidate()) owns the loading flag now.
    if (!self || generation != m_generation)
        co_return;
    setLoading(false);
    // A background answer must not change rows under an open dialog.
    if (!visible && m_paused)
        co_return;
    const JsonRead<QJsonArray> read = readItems(response);
    if (!read.ok()) {
        // A silent failure after a successful load leaves both the rows and the current error text
        // as they were.
        if (visible || !m_loaded)
            setErrorText(read.error.message);
        co_return;
    }
    applyItems(*read.value);
    answered(response);
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
    Q_EMIT refreshed();
}

void ServerListModel::applyItems(const QJsonArray &items)
{
    QList<QJsonObject> next;
    next.reserve(items.size());
    // Entries that are not objects are skipped; a successful apply also clears any earlier error
    // text.
    for (const QJsonValue &value : items) {
        if (value.isObject())
            next.append(value.toObject());
    }
    setErrorText({});
    mergeItems(next);
}

void ServerListModel::mergeItems(const QList<QJsonObject> &incoming)
{
    const int before = count();
    // One row per id: a repeated id keeps its first occurrence.
    QList<QJsonObject> next;
    QList<QString> nextIds;
    QSet<QString> seen;
    next.reserve(incoming.size());
    nextIds.reserve(incoming.size());
    for (const QJsonObject &item : incoming) {
        const QString id = idOf(item);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        next.append(item);
        nextIds.append(id);
    }

    if (m_items.isEmpty() && !next.isEmpty()) {
        beginInsertRows({}, 0, int(next.size()) - 1);
        m_items = next;
        m_ids = nextIds;
        endInsertRows();
    } else {
        // Rows that left, removed in runs from the bottom.
        for (int row = int(m_ids.size()) - 1; row >= 0;) {
            if (seen.contains(m_ids.at(row))) {
                --row;
                continue;
            }
            // Extends the run upward over adjacent departed rows, so one removal covers rows 2 to
            // 4 when the ids at 2, 3 and 4 are all gone.
            int first = row;
            while (first > 0 && !seen.contains(m_ids.at(first - 1)))
                --first;
            beginRemoveRows({}, first, row);
            m_items.remove(first, row - first + 1);
            m_ids.remove(first, row - first + 1);
            endRemoveRows();
            row = first - 1;
        }
        // Walk the new order: keep, move up, or insert runs of new rows.
        QSet<QString> present(m_ids.cbegin(), m_ids.cend());
        // After the removals every remaining old id also appears in next. At each row the wanted
        // id therefore either already sits there, sits further down and is moved up, or is new and
        // is inserted, and all rows before row already match next.
        for (int row = 0; row < next.size();) {
            const QString &id = nextIds.at(row);
            if (row < m_ids.size() && m_ids.at(row) == id) {
                if (m_items.at(row) != next.at(row)) {
                    m_items[row] = next.at(row);
                    const QModelIndex changed = index(row);
                    Q_EMIT dataChanged(changed, changed);
                }
                ++row;
                continue;
            }
            if (present.contains(id)) {
                // Searching from row + 1 works because the rows up to row already hold next's
                // first ids. For example, m_ids [a,b,c] and next [c,a,b] move c from 2 to 0, after
                // which a and b already match.
                const int from = int(m_ids.indexOf(id, row + 1));
                beginMoveRows({}, from, from, {}, row);
                m_items.move(from, row);
                m_ids.move(from, row);
                endMoveRows();
                continue; // compared on the next pass
            }
            // Gathers consecutive new ids into one insertion; the run stops at the first id that
            // is already present.
            int last = row;
            while (last + 1 < next.size() && !present.contains(nextIds.at(last + 1)))
                ++last;
            beginInsertRows({}, row, last);
            for (int i = row; i <= last; ++i) {
                m_items.insert(i, next.at(i));
                m_ids.insert(i, nextIds.at(i));
                present.insert(nextIds.at(i));
            }
            endInsertRows();
            row = last + 1;
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
}

QVariantMap ServerListModel::get(int row) const
{
    if (row < 0 || row >= m_items.size())
        return {};
    return m_items.at(row).toVariantMap();
}

int ServerListModel::rowOf(const QString &id) const
{
    return int(m_ids.indexOf(id));
}

QJsonObject ServerListModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : QJsonObject();
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject &item = m_items.at(index.row());
    switch (role) {
    case ItemRole:
        return item.toVariantMap();
    case IdRole:
        return m_ids.at(index.row());
    default:
        return role >= FirstCustomRole ? roleData(item, role) : QVariant();
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}, {IdRole, QByteArrayLiteral("itemId")}};
}

JsonRead<QJsonArray> ServerListModel::readItems(const ApiResponse &response) const
{
    return readArray(response, loadFallback(), {}, {QStringLiteral("id")});
}

QString ServerListModel::idOf(const QJsonObject &item) const
{
    const QJsonValue id = item.value(QLatin1String("id"));
    // JSON numbers arrive as doubles, so an id of 42 becomes the text "42" rather than "42.0".
    if (id.isDouble())
        return QString::number(id.toDouble(), 'f', 0);
    return id.toString();
}

QVariant ServerListModel::roleData(const QJsonObject &, int) const
{
    return {};
}

void ServerListModel::answered(const ApiResponse &) {}

void ServerListModel::invalidate()
{
    ++m_generation;
    // The flag is cleared here because the dropped load returns early and never reaches its own
    // setLoading(false).
    setLoading(false);
}

void ServerListModel::clearItems()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    m_ids.clear();
    endResetModel();
    Q_EMIT countChanged();
}

void ServerListModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ServerListModel::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

} // namespace korvane
