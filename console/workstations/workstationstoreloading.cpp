/*
 * Loads the whole estate from the server and merges it into the model's rows with the narrowest
 * row signals it can: removals in runs, in-place replacements, inserted runs, and one layout
 * change only when the server's order moved. Loads run one at a time under m_loadRunning, a full
 * load asked for during one is queued in m_fullLoadPending, and the generation captured at start
 * lets a stale result be discarded. After each merge the id-to-row index is marked for rebuilding
 * and the status counts are recomputed, which drives the fleet-health and pill signals. A success
 * of either kind clears the shown error, but only a full load reports a failure.
 */
#include "console/workstations/workstationstore.h"

#include "console/workstations/estateloader.h"
#include "console/workstations/logging.h"

#include <QSet>

// Loading the estate and merging it into the rows: the part of the store that decides which rows a
// load touches.

namespace korvane {

using namespace workstations;

void WorkstationStore::reload()
{
    requestLoad(LoadKind::Full);
}

void WorkstationStore::refresh()
{
    requestLoad(LoadKind::Refresh);
}

void WorkstationStore::requestLoad(LoadKind kind)
{
    // With no API client the request is silently ignored.
    if (!m_api)
        return;
    if (m_loadRunning) {
        // One load at a time; a full load asked for meanwhile follows it, a refresh is not needed.
        if (kind == LoadKind::Full) {
            m_fullLoadPending = true;
            // Loading turns on at once, so the pending full load shows even while a refresh is the
            // one running.
            setLoading(true);
        }
        return;
    }
    m_loadRunning = true;
    if (kind == LoadKind::Full)
        setLoading(true);
    // The current generation is passed along so runLoad can tell whether m_generation moved on
    // while it waited.
    runLoad(kind, m_generation);
}

QCoro::Task<> WorkstationStore::runLoad(LoadKind kind, quint64 generation)
{
    QPointer<WorkstationStore> self(this);
    EstateLoad result = co_await loadEstate(m_api);
    // A result for a destroyed store or an older generation is discarded without touching any
    // state.
    if (!self || generation != m_generation)
        co_return;
    m_loadRunning = false;
    // A dropped load changes neither rows nor error, but still clears the running flag and lets a
    // pending full load start.
    if (!result.dropped) {
        if (!result.error) {
            merge(std::move(result.records));
            // The first success flips m_loaded, which stops fleetPill from showing the loading
            // pill.
            if (!m_loaded) {
                m_loaded = true;
                Q_EMIT loadingChanged();
                Q_EMIT fleetPillChanged();
            }
            // The estate on screen is current again, whichever load brought it.
            setError(std::nullopt);
            Q_EMIT estateApplied();
        } else if (kind == LoadKind::Full) {
            qCDebug(lcWorkstations) << "estate load failed, status" << result.error->status;
            // A failed refresh falls through silently, keeping the rows and the previous error as
            // they were.
            setError(result.error);
        }
    }
    if (m_fullLoadPending) {
        m_fullLoadPending = false;
        // The pending load starts before setLoading(false) is reached, so the loading flag stays
        // on across both loads.
        requestLoad(LoadKind::Full);
        co_return;
    }
    setLoading(false);
}

void WorkstationStore::merge(QList<WorkstationRecord> incoming)
{
    // The server keys records by id; should it ever repeat one, the first stands.
    QList<WorkstationRecord> next;
    next.reserve(incoming.size());
    QSet<QString> nextIds;
    nextIds.reserve(incoming.size());
    for (WorkstationRecord &record : incoming) {
        // Incoming ids a, b, a give next = a, b: the second a is skipped.
        if (!nextIds.contains(record.id)) {
            nextIds.insert(record.id);
            next.append(std::move(record));
        }
    }
    const int countBefore = int(m_records.size());
    // Rows are about to move, so rowOf must rebuild the index before trusting m_rowById.
    m_indexDirty = true;

    // 1. Workstations no longer listed leave, in contiguous runs.
    for (int row = int(m_records.size()) - 1; row >= 0; --row) {
        if (nextIds.contains(m_records.at(row)->id))
            continue;
        // Walking backwards means removing a run never shifts rows still to be visited.
        const int last = row;
        // With rows a, b, c, d and only a kept, row starts at 3, extends down to 1, and rows 1 to
        // 3 go in one removal.
        while (row > 0 && !nextIds.contains(m_records.at(row - 1)->id))
            --row;
        beginRemoveRows({}, row, last);
        m_records.remove(row, last - row + 1);
        endRemoveRows();
    }
    QSet<QString> survivors;
    survivors.reserve(m_records.size());
    for (const RecordPtr &record : std::as_const(m_records))
        survivors.insert(record->id);

    // 2. Walk the new order: equal records stay the same entries, changed ones are replaced, new runs
    //    are inserted where they belong. This covers every refresh that keeps the server's order.
    QList<int> changedRows;
    const int n = int(next.size());
    int i = 0;
    while (i < n) {
        // Same id at the same position: an equal record keeps its shared entry, a changed one is
        // replaced by a new immutable record and its row noted for dataChanged.
        if (i < m_records.size() && m_records.at(i)->id == next.at(i).id) {
            if (!(*m_records.at(i) == next.at(i))) {
                m_records[i] = std::make_shared<const WorkstationRecord>(std::move(next[i]));
                changedRows.append(i);
            }
            ++i;
            continue;
        }
        // A known id at the wrong position means the server reordered rows; everything from i
        // onwards is left to step 3.
        if (survivors.contains(next.at(i).id))
            break; // the order changed
        int end = i;
        // With rows a, d and next a, b, c, d: at i = 1, b and c are not survivors, so end becomes
        // 3 and rows 1 and 2 are inserted before d.
        while (end < n && !survivors.contains(next.at(end).id))
            ++end;
        beginInsertRows({}, i, end - 1);
        // Null placeholders are inserted first and filled after, so one begin/end pair covers the
        // whole run.
        m_records.insert(i, end - i, nullptr);
        for (int k = i; k < end; ++k)
            m_records[k] = std::make_shared<const WorkstationRecord>(std::move(next[k]));
        endInsertRows();
        i = end;
    }

    // 3. A changed order: new records join at the end first, then one layout change puts every row
    //    where the server has it, carrying persistent indexes along by id.
    if (i < n) {
        // Every current record is reachable by id, including those step 2 already placed or
        // inserted.
        QHash<QString, RecordPtr> byId;
        byId.reserve(n);
        for (const RecordPtr &record : std::as_const(m_records))
            byId.insert(record->id, record);
        QStringList ids;
        ids.reserve(n - i);
        for (int k = i; k < n; ++k)
            ids.append(next.at(k).id);
        QList<RecordPtr> fresh;
        for (int k = i; k < n; ++k) {
            // Ids still unknown were never in the model; appending them first lets the layout
            // change only permute rows that already exist.
            if (!byId.contains(ids.at(k - i))) {
                auto record = std::make_shared<const WorkstationRecord>(std::move(next[k]));
                byId.insert(record->id, record);
                fresh.append(std::move(record));
            }
        }
        if (!fresh.isEmpty()) {
            beginInsertRows({}, int(m_records.size()), int(m_records.size() + fresh.size() - 1));
            m_records.append(fresh);
            endInsertRows();
        }
        QSet<QString> freshIds;
        for (const RecordPtr &record : std::as_const(fresh))
            freshIds.insert(record->id);

        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<RecordPtr> ordered;
        ordered.reserve(n);
        QHash<QString, int> finalRow;
        finalRow.reserve(n);
        for (int k = 0; k < n; ++k) {
            // Rows before i are already where the server has them; the rest follow the server's
            // order from ids.
            const QString id = k < i ? m_records.at(k)->id : ids.at(k - i);
            RecordPtr record = byId.value(id);
            // Fresh records are skipped because their next[k] has already been moved into them;
            // survivors are compared with their incoming version.
            if (k >= i && !freshIds.contains(id) && !(*record == next.at(k))) {
                record = std::make_shared<const WorkstationRecord>(std::move(next[k]));
                changedRows.append(k);
            }
            finalRow.insert(id, k);
            ordered.append(std::move(record));
        }
        // Each persistent index is mapped by the id at its old row to that id's row in the new
        // order, so m_records must still hold the old order here.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to.append(index.isValid() ? createIndex(finalRow.value(m_records.at(index.row())->id), 0)
                                      : QModelIndex());
        m_records = std::move(ordered);
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    rebuildIndex();
    recountStatuses();
    // Sorting lets neighbouring rows merge: changed rows 2, 3, 4 and 7 give two signals, rows 2 to
    // 4 and row 7.
    std::sort(changedRows.begin(), changedRows.end());
    for (qsizetype k = 0; k < changedRows.size();) {
        qsizetype end = k;
        while (end + 1 < changedRows.size() && changedRows.at(end + 1) == changedRows.at(end) + 1)
            ++end;
        Q_EMIT dataChanged(index(changedRows.at(k)), index(changedRows.at(end)));
        k = end + 1;
    }
    // Only a net size change emits countChanged; one row removed and another added stays silent.
    if (countBefore != m_records.size())
        Q_EMIT countChanged();
}

int WorkstationStore::rowOf(const QString &id) const
{
    if (m_indexDirty)
        rebuildIndex();
    // An unknown id gives -1.
    return m_rowById.value(id, -1);
}

void WorkstationStore::rebuildIndex() const
{
    m_indexDirty = false;
    m_rowById.clear();
    m_rowById.reserve(m_records.size());
    for (int row = 0; row < m_records.size(); ++row)
        m_rowById.insert(m_records.at(row)->id, row);
}

void WorkstationStore::recountStatuses()
{
    m_statusCounts.fill(0);
    for (const RecordPtr &record : std::as_const(m_records))
        ++m_statusCounts[size_t(record->status)];
    // A zero delta only re-derives fleet health from the fresh counts and emits if it changed.
    countStatus(WorkstationStatus::Connected, 0);
}

void WorkstationStore::countStatus(WorkstationStatus status, int delta)
{
    m_statusCounts[size_t(status)] += delta;
    const FleetHealth health = fleetHealthOf(m_statusCounts);
    // Health is derived from all the counts, so signals fire only when the derived value actually
    // differs.
    if (health == m_fleetHealth)
        return;
    m_fleetHealth = health;
    Q_EMIT fleetHealthChanged();
    Q_EMIT fleetPillChanged();
}

FleetHealth WorkstationStore::fleetHealth() const
{
    return m_fleetHealth;
}

QVariantMap WorkstationStore::fleetPill() const
{
    const auto pill = [](const QString &label, const QString &tone) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("tone"), tone}};
    };
    // The order of the checks sets precedence: live status down, then an error, then not yet
    // loaded, and only then fleet health.
    if (m_liveStatus == LiveStatus::Down)
        return pill(QStringLiteral("Status not updating"), QStringLiteral("neutral"));
    // Without a readable estate the health of the list says nothing: never "No VMs enrolled" then.
    if (m_error)
        return pill(QStringLiteral("VMs not loaded"), QStringLiteral("danger"));
    if (!m_loaded)
        return pill(QStringLiteral("Loading VMs…"), QStringLiteral("neutral"));
    return fleetHealthVariant();
}

QVariantMap WorkstationStore::fleetHealthVariant() const
{
    return {{QStringLiteral("label"), m_fleetHealth.label}, {QStringLiteral("tone"), m_fleetHealth.tone}};
}

void WorkstationStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void WorkstationStore::setError(std::optional<ApiError> error)
{
    // Two errors count as equal when message, code and status all match; an equal error is still
    // stored but emits nothing.
    const bool same =
        (!error && !m_error) || (error && m_error && error->message == m_error->message &&
                                 error->code == m_error->code && error->status == m_error->status);
    m_error = std::move(error);
    if (!same) {
        Q_EMIT errorChanged();
        Q_EMIT fleetPillChanged();
    }
}

} // namespace korvane
