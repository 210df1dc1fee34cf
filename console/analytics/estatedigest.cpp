/*
 * Builds the estate digest in two ways. DigestBuilder walks a list of records once, tallying
 * totals, per-status counts, named groups and the first attention entries. EstateFacts keeps
 * per-row facts for one store: it updates single rows when their data changes, and rebuilds every
 * row when the store's structure changes. Store signals only mark work and queue a single publish,
 * which turns the row facts and group bitsets into a fresh EstateDigest and emits changed. Both
 * paths classify each status in the same way.
 */
#include "console/analytics/estatedigest.h"

#include "console/workstations/identitywarning.h"
#include "console/workstations/workstationstore.h"

#include <QSet>

namespace korvane::analytics {

using workstations::WorkstationStatus;

// Each record counts once in total and in byStatus, and its status then picks its named groups.
// For example, an Offline record lands in both offline and silent, while an Error with a capture
// failure lands in captureFailed but not in vmError.
void DigestBuilder::add(const workstations::WorkstationRecord &r)
{
    EstateDigest &d = m_digest;
    ++d.total;
    ++d.byStatus[size_t(r.status)];
    if (!r.employee.trimmed().isEmpty())
        m_people.insert(r.employee.trimmed());
    // A capture failure is read from the capture state, independent of status, so a machine with
    // any status can be in captureFailed.
    const bool captureFailed = r.captureState && *r.captureState == QLatin1String("CaptureFailed");
    switch (r.status) {
    case WorkstationStatus::Offline:
        d.offline.add(r.vm);
        d.silent.add(r.vm);
        break;
    case WorkstationStatus::AgentStopped:
        d.silent.add(r.vm);
        break;
    case WorkstationStatus::Connecting:
        d.connecting.add(r.vm);
        break;
    case WorkstationStatus::UpdateRequired:
        d.updateRequired.add(r.vm);
        break;
    case WorkstationStatus::Error:
        if (!captureFailed)
            d.vmError.add(r.vm);
        break;
    default:
        break;
    }
    if (captureFailed) {
        d.captureFailed.add(r.vm);
        // Only the first non-empty trimmed detail in list order is kept; later details are
        // ignored.
        if (d.captureDetail.isEmpty() && r.captureDetail && !r.captureDetail->trimmed().isEmpty())
            d.captureDetail = r.captureDetail->trimmed();
    }
    // attentionCount counts every such record, but only the first AttentionShown (six) entries are
    // stored. A seventh record raises the count to 7 while the list stays at six.
    if (r.status == WorkstationStatus::Error || r.status == WorkstationStatus::AgentStopped ||
        r.status == WorkstationStatus::UpdateRequired) {
        ++d.attentionCount;
        if (d.attention.size() < EstateDigest::AttentionShown)
            d.attention.append({r.id, r.vm, r.employee, r.status});
    }
    // A mismatch counts only when verdictOf yields a verdict; a mismatch without a verdict is in
    // neither identity group.
    if (r.tailscaleMismatch) {
        if (const auto verdict = workstations::verdictOf(r)) {
            if (*verdict == workstations::IdentityVerdict::Impersonation)
                d.impersonation.add(r.vm);
            else
                d.unverified.add(r.vm);
        }
    }
}

EstateDigest DigestBuilder::finish()
{
    // people is a distinct count of trimmed names: two records whose employee trims to the same
    // text add one.
    m_digest.people = int(m_people.size());
    return m_digest;
}

EstateDigest digestOf(const QList<workstations::WorkstationRecord> &records)
{
    DigestBuilder builder;
    for (const workstations::WorkstationRecord &r : records)
        builder.add(r);
    return builder.finish();
}

EstateFacts *EstateFacts::of(WorkstationStore *store)
{
    if (!store)
        return nullptr;
    // There is one EstateFacts per store: a direct child is reused, so every caller shares the
    // same digest and connections.
    if (auto *existing = store->findChild<EstateFacts *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // Parented to the store, so it is destroyed along with the store.
    return new EstateFacts(store);
}

EstateFacts::EstateFacts(WorkstationStore *store) : QObject(store), m_store(store)
{
    const auto later = [this] { schedule(); };
    const auto restructured = [this] {
        m_rebuild = true;
        schedule();
    };
    // A data change recomputes only the touched rows, unless a rebuild is already pending and will
    // recompute them anyway. Either way, a publish is queued.
    connect(store, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (!m_rebuild)
                    updateRows(topLeft.row(), bottomRight.row());
                schedule();
            });
    // Structural changes invalidate row indices, so they mark a full rebuild instead of patching
    // rows.
    connect(store, &QAbstractItemModel::rowsInserted, this, restructured);
    connect(store, &QAbstractItemModel::rowsRemoved, this, restructured);
    connect(store, &QAbstractItemModel::rowsMoved, this, restructured);
    connect(store, &QAbstractItemModel::modelReset, this, restructured);
    connect(store, &QAbstractItemModel::layoutChanged, this, restructured);
    // These signals change no row facts, but changed is documented to cover them, so a publish is
    // still queued.
    connect(store, &WorkstationStore::liveStatusChanged, this, later);
    connect(store, &WorkstationStore::loadingChanged, this, later);
    connect(store, &WorkstationStore::errorChanged, this, later);
    connect(store, &WorkstationStore::breaksChanged, this, later);
    // Built synchronously, so digest() is already valid when of() returns.
    rebuild();
    publish();
}

// Coalesces any number of events into one queued publish per event-loop turn; m_scheduled is
// cleared when that publish runs.
void EstateFacts::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &EstateFacts::publish, Qt::QueuedConnection);
}

// Clears all counts and resizes every bitset to the current row count before refilling them.
// Without a store, everything stays empty.
void EstateFacts::rebuild()
{
    m_rebuild = false;
    m_rows.clear();
    m_byStatus.fill(0);
    m_people.clear();
    const size_t rows = m_store ? size_t(m_store->rowCount()) : 0;
    for (RowSet &group : m_groups)
        group.reset(rows);
    if (!m_store)
        return;
    m_rows.resize(rows);
    // With zero rows, last is -1 and updateRows does nothing.
    updateRows(0, int(m_rows.size()) - 1);
}

// Recomputes the facts for rows first..last, clamped to the rows already sized. A row whose record
// is null keeps its previous facts.
void EstateFacts::updateRows(int first, int last)
{
    if (!m_store)
        return;
    for (int row = std::max(0, first); row <= last && row < int(m_rows.size()); ++row) {
        const WorkstationStore::RecordPtr r = m_store->recordAt(row);
        if (!r)
            continue;
        RowFacts facts;
        facts.status = int(r->status);
        facts.employee = r->employee.trimmed();
        // Each group is one bit of facts.groups, indexed by the Group enum.
        const auto in = [&facts](Group g) { facts.groups |= quint16(1u << g); };
        const bool captureFailed = r->captureState && *r->captureState == QLatin1String("CaptureFailed");
        switch (r->status) {
        case WorkstationStatus::Offline:
            in(Offline);
            in(Silent);
            break;
        case WorkstationStatus::AgentStopped:
            in(Silent);
            in(Attention);
            break;
        case WorkstationStatus::Connecting:
            in(Connecting);
            break;
        case WorkstationStatus::UpdateRequired:
            in(UpdateRequired);
            in(Attention);
            break;
        // Error joins Attention whether or not the capture failed, matching DigestBuilder.
        case WorkstationStatus::Error:
            if (!captureFailed)
                in(VmError);
            in(Attention);
            break;
        default:
            break;
        }
        if (captureFailed)
            in(CaptureFailed);
        if (r->tailscaleMismatch) {
            if (const auto verdict = workstations::verdictOf(*r))
                in(*verdict == workstations::IdentityVerdict::Impersonation ? Impersonation : Unverified);
        }
        setRow(row, std::move(facts));
    }
}

// Applies a row's new facts incrementally: it moves the status count, flips only the group bits
// that differ and adjusts the employee refcount. An old status of -1 marks a row never set, so
// nothing is subtracted for it.
void EstateFacts::setRow(int row, RowFacts facts)
{
    RowFacts &old = m_rows[size_t(row)];
    if (old.status >= 0)
        --m_byStatus[size_t(old.status)];
    ++m_byStatus[size_t(facts.status)];
    // XOR gives the groups the row entered or left. For example, old Offline|Silent and new
    // Connecting flips three bits.
    const quint16 changedGroups = old.groups ^ facts.groups;
    for (int g = 0; g < GroupCount; ++g) {
        if (changedGroups & (1u << g))
            m_groups[size_t(g)].set(row, facts.groups & (1u << g));
    }
    if (old.status < 0 || old.employee != facts.employee) {
        // m_people counts workstations per name, and a name is removed when its last workstation
        // leaves, so the hash size is the distinct-people count.
        if (old.status >= 0 && !old.employee.isEmpty() && --m_people[old.employee] == 0)
            m_people.remove(old.employee);
        if (!facts.employee.isEmpty())
            ++m_people[facts.employee];
    }
    old = std::move(facts);
}

void EstateFacts::publish()
{
    m_scheduled = false;
    if (!m_store)
        return;
    // A row count that differs from the store's means a structural change is pending, so
    // everything is rebuilt before reading.
    if (m_rebuild || int(m_rows.size()) != m_store->rowCount())
        rebuild();
    EstateDigest d;
    d.total = int(m_rows.size());
    d.byStatus = m_byStatus;
    d.people = int(m_people.size());
    // Takes the exact count from the bitset, but reads records only for the first Kept members in
    // row order and then stops the scan.
    const auto named = [this](Group g) {
        NamedGroup group;
        group.count = m_groups[size_t(g)].count();
        m_groups[size_t(g)].visit([&](int row) {
            if (const WorkstationStore::RecordPtr r = m_store->recordAt(row))
                group.names.append(r->vm);
            return group.names.size() < NamedGroup::Kept;
        });
        return group;
    };
    d.offline = named(Offline);
    d.connecting = named(Connecting);
    d.silent = named(Silent);
    d.captureFailed = named(CaptureFailed);
    d.vmError = named(VmError);
    d.updateRequired = named(UpdateRequired);
    d.impersonation = named(Impersonation);
    d.unverified = named(Unverified);
    // Scans capture-failed rows in order and stops at the first one with a non-empty trimmed
    // detail.
    m_groups[CaptureFailed].visit([&](int row) {
        const WorkstationStore::RecordPtr r = m_store->recordAt(row);
        if (r && r->captureDetail && !r->captureDetail->trimmed().isEmpty()) {
            d.captureDetail = r->captureDetail->trimmed();
            return false;
        }
        return true;
    });
    d.attentionCount = m_groups[Attention].count();
    m_groups[Attention].visit([&](int row) {
        if (const WorkstationStore::RecordPtr r = m_store->recordAt(row))
            d.attention.append({r->id, r->vm, r->employee, r->status});
        return d.attention.size() < EstateDigest::AttentionShown;
    });
    m_digest = std::move(d);
    // Counts publishes, not changes: changed fires even when the new digest equals the old one.
    ++m_passes;
    Q_EMIT changed();
}

} // namespace korvane::analytics
