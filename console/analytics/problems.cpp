/*
 * Builds the notification bell's list of current problems. problemsOf turns one ProblemInputs (the
 * estate digest, live status, break lists and the frame's polled lists) into titled problems in
 * the fixed order of problemKinds(). ProblemsModel gathers those inputs: the store's
 * EstateFacts::changed signal triggers refresh directly, while each QML list setter only schedules
 * one queued refresh. Break lists are rebuilt only when the store's breaks revision or row count
 * moves. Each refresh compares the new list with the old one and signals only the rows that
 * changed, plus rows added or removed at the end.
 */
#include "console/analytics/problems.h"

#include "console/workstations/workstationstore.h"

#include <QSet>

#include <algorithm>

namespace korvane::analytics {

namespace {
// Only n == 1 takes the singular pattern; 0 and every larger n take the plural, and %1 is filled
// with n, so plural(4, ...) gives "4 machines ...".
QString plural(int n, const QString &one, const QString &many)
{
    return (n == 1 ? one : many).arg(n);
}

// The naming chain of polled and break entries: the record's employee, its workstation name, the entry's
// own employee name, the id.
QString nameOf(const ProblemInputs &inputs, const NamedEntry &entry)
{
    // lookup is left empty when the model has no store, so names then fall back to the entry
    // itself. Blank names are skipped after trimming: a lookup giving {"  ", "PC-7"} yields
    // "PC-7", and with both blank the entry's own employee name, then its id, is used.
    if (inputs.lookup) {
        if (const auto names = inputs.lookup(entry.vmId)) {
            if (!names->first.trimmed().isEmpty())
                return names->first.trimmed();
            if (!names->second.trimmed().isEmpty())
                return names->second.trimmed();
        }
    }
    if (!entry.employeeName.trimmed().isEmpty())
        return entry.employeeName.trimmed();
    return entry.vmId;
}

// Entries once per workstation, in the order they came.
QList<NamedEntry> perMachine(const QList<NamedEntry> &entries)
{
    // Keeps the first entry per vmId and drops later repeats. Only the lockedOut and maintenance
    // lists pass through here, so their counts are machines; installs and transfers may list one
    // machine several times.
    QList<NamedEntry> unique;
    QSet<QString> seen;
    for (const NamedEntry &e : entries) {
        if (!seen.contains(e.vmId)) {
            seen.insert(e.vmId);
            unique.append(e);
        }
    }
    return unique;
}

// The names the text shows: only the first few are looked up, however long the list.
QStringList namesOf(const ProblemInputs &inputs, const QList<NamedEntry> &entries)
{
    // Stops after NamedGroup::Kept names, so lookup runs only for names that can be shown; the
    // full count goes to namesText on its own.
    QStringList names;
    for (const NamedEntry &e : entries) {
        if (names.size() >= NamedGroup::Kept)
            break;
        names.append(nameOf(inputs, e));
    }
    return names;
}
} // namespace

const QStringList &problemKinds()
{
    // Built once on first use. The order matches the order in which problemsOf appends its
    // problems, so both must be changed together.
    static const QStringList kinds = {
        QStringLiteral("tamperLockout"),  QStringLiteral("tailscaleMismatch"), QStringLiteral("installPending"),
        QStringLiteral("fileTransferPending"), QStringLiteral("maintenanceMode"), QStringLiteral("tailscaleUnverified"),
        QStringLiteral("breakOverstay"),  QStringLiteral("breakActive"),       QStringLiteral("liveStatusDown"),
        QStringLiteral("captureFailed"),  QStringLiteral("vmError"),           QStringLiteral("vmSilent"),
        QStringLiteral("agentUpdate")};
    return kinds;
}

QString namesText(const QStringList &allNames, int count)
{
    // allNames may already be cut short, so "more" counts the entries not named. With Kept at 3,
    // names [a, b, c, d] and count 7, the text is "a, b, c and 4 more". When count is not above
    // the shown names, no suffix is added.
    QString text = allNames.mid(0, NamedGroup::Kept).join(QStringLiteral(", "));
    const int more = count - int(std::min<qsizetype>(allNames.size(), NamedGroup::Kept));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

QList<NamedEntry> entriesFrom(const QVariantList &list, const QString &itemField)
{
    QList<NamedEntry> entries;
    // A value that is not a map reads as an empty map and has no vmId, so it is skipped like any
    // entry without one. Skipped entries are not counted in the problem totals.
    for (const QVariant &value : list) {
        const QVariantMap map = value.toMap();
        const QString id = map.value(QStringLiteral("vmId")).toString();
        if (id.isEmpty())
            continue;
        // With an empty itemField the item stays empty instead of reading some field; the site is
        // read for every entry but only transfers use it.
        entries.append({id, map.value(QStringLiteral("employeeName")).toString(),
                        itemField.isEmpty() ? QString() : map.value(itemField).toString(),
                        map.value(QStringLiteral("site")).toString()});
    }
    return entries;
}

QList<Problem> problemsOf(const ProblemInputs &in)
{
    QList<Problem> list;
    const EstateDigest &d = in.digest;
    // Digest groups already hold a name list cut to the first few and the full total in count, so
    // they go straight to namesText.
    const auto group = [](const NamedGroup &g) { return namesText(g.names, g.count); };

    const QList<NamedEntry> locked = perMachine(in.lockedOut);
    if (const int n = int(locked.size()))
        list.append({QStringLiteral("tamperLockout"), QStringLiteral("error"),
                     plural(n, QStringLiteral("%1 machine is locked for a tamper violation"),
                            QStringLiteral("%1 machines are locked for a tamper violation")),
                     namesText(namesOf(in, locked), n)});
    // Digest groups are counted by the digest itself and need no per-machine pass here.
    if (const int n = d.impersonation.count)
        list.append({QStringLiteral("tailscaleMismatch"), QStringLiteral("error"),
                     plural(n, QStringLiteral("%1 VM was contacted by a different computer"),
                            QStringLiteral("%1 VMs were contacted by a different computer")),
                     group(d.impersonation) +
                         QStringLiteral(" — open the VM to register that computer as a new VM.")});
    // Installs are not deduplicated: n counts each pending install, while only the first Kept are
    // described.
    if (const int n = int(in.installs.size())) {
        QStringList items;
        for (const NamedEntry &e : in.installs.mid(0, NamedGroup::Kept))
            items.append(QStringLiteral("%1 on %2").arg(e.item, nameOf(in, e)));
        list.append({QStringLiteral("installPending"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 install is waiting for your approval"),
                            QStringLiteral("%1 installs are waiting for your approval")),
                     namesText(items, n) + QStringLiteral(" — open the computer's Software tab to approve or deny.")});
    }
    if (const int n = int(in.transfers.size())) {
        QStringList items;
        for (const NamedEntry &e : in.transfers.mid(0, NamedGroup::Kept)) {
            // The site part is added only when it is not blank: item "a.zip", site "Lab", name
            // "PC-1" gives "a.zip to Lab from PC-1"; with no site, "a.zip from PC-1".
            const QString site = e.site.trimmed().isEmpty() ? QString() : QStringLiteral(" to ") + e.site.trimmed();
            items.append(QStringLiteral("%1%2 from %3").arg(e.item, site, nameOf(in, e)));
        }
        list.append({QStringLiteral("fileTransferPending"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 zip file is waiting for your approval"),
                            QStringLiteral("%1 zip files are waiting for your approval")),
                     namesText(items, n) + QStringLiteral(" — open the computer's Transfers tab to approve or deny.")});
    }
    const QList<NamedEntry> maintenance = perMachine(in.maintenance);
    if (const int n = int(maintenance.size()))
        list.append({QStringLiteral("maintenanceMode"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 machine has protection suspended (maintenance mode)"),
                            QStringLiteral("%1 machines have protection suspended (maintenance mode)")),
                     namesText(namesOf(in, maintenance), n)});
    if (const int n = d.unverified.count)
        list.append({QStringLiteral("tailscaleUnverified"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 VM's computer could not be verified by Tailscale IP"),
                            QStringLiteral("%1 VMs' computers could not be verified by Tailscale IP")),
                     group(d.unverified) + QStringLiteral(" — open the VM: its agent reported no Tailscale IP, or "
                                                          "it has none registered.")});
    // Break lists come from refresh already split into overstays and active breaks, one entry per
    // break summary, in list order.
    if (const int n = int(in.overstays.size()))
        list.append({QStringLiteral("breakOverstay"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 employee is over their break"),
                            QStringLiteral("%1 employees are over their break")),
                     namesText(namesOf(in, in.overstays), n)});
    if (const int n = int(in.onBreak.size()))
        list.append({QStringLiteral("breakActive"), QStringLiteral("info"),
                     plural(n, QStringLiteral("%1 employee is on a break"), QStringLiteral("%1 employees are on a break")),
                     namesText(namesOf(in, in.onBreak), n)});
    // liveStatus defaults to Live in ProblemInputs, so this problem never appears while the model
    // has no store.
    if (in.liveStatus == workstations::LiveStatus::Down)
        list.append({QStringLiteral("liveStatusDown"), QStringLiteral("error"), QStringLiteral("Live status is not updating"),
                     QStringLiteral("Statuses on this page are as of the last successful update, not now.")});
    if (const int n = d.captureFailed.count) {
        QString body = group(d.captureFailed);
        // The digest's capture detail is appended only when it is not empty, so the body stays a
        // plain name list otherwise.
        if (!d.captureDetail.isEmpty())
            body += QStringLiteral(" — ") + d.captureDetail;
        list.append({QStringLiteral("captureFailed"), QStringLiteral("error"),
                     plural(n, QStringLiteral("Screen capture failed on %1 machine"),
                            QStringLiteral("Screen capture failed on %1 machines")),
                     body});
    }
    if (const int n = d.vmError.count)
        list.append({QStringLiteral("vmError"), QStringLiteral("error"),
                     plural(n, QStringLiteral("%1 machine is reporting an error"),
                            QStringLiteral("%1 machines are reporting an error")),
                     group(d.vmError)});
    if (const int n = d.silent.count)
        list.append({QStringLiteral("vmSilent"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 machine is not reporting"), QStringLiteral("%1 machines are not reporting")),
                     group(d.silent)});
    if (const int n = d.updateRequired.count)
        list.append({QStringLiteral("agentUpdate"), QStringLiteral("warning"),
                     plural(n, QStringLiteral("%1 agent needs updating"), QStringLiteral("%1 agents need updating")),
                     group(d.updateRequired)});
    return list;
}

// Starts with no store and no problems; nothing is computed until setStore or a list setter runs.
ProblemsModel::ProblemsModel(QObject *parent) : QAbstractListModel(parent) {}

// Setting the same store again does nothing and emits no signal. The old connection is cut first,
// so a previous store's facts can no longer trigger refresh. A new connection is made only when
// EstateFacts::of yields an object. refresh runs at once rather than queued, so the list matches
// the new store as soon as this returns.
void ProblemsModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    disconnect(m_connection);
    m_store = store;
    if (EstateFacts *facts = EstateFacts::of(store))
        m_connection = connect(facts, &EstateFacts::changed, this, &ProblemsModel::refresh);
    Q_EMIT storeChanged();
    refresh();
}

// Each setter ignores a list equal to the current one, emits inputsChanged, then schedules a
// refresh. When QML sets all four lists in one pass, only one refresh runs.
#define KORVANE_LIST_SETTER(setter, member)                                                                  \
    void ProblemsModel::setter(const QVariantList &list)                                                    \
    {                                                                                                       \
        if (member == list)                                                                                 \
            return;                                                                                         \
        member = list;                                                                                      \
        Q_EMIT inputsChanged();                                                                             \
        schedule();                                                                                         \
    }
KORVANE_LIST_SETTER(setLockedOut, m_lockedOut)
KORVANE_LIST_SETTER(setMaintenance, m_maintenance)
KORVANE_LIST_SETTER(setPendingInstalls, m_installs)
KORVANE_LIST_SETTER(setPendingFileTransfers, m_transfers)
#undef KORVANE_LIST_SETTER

void ProblemsModel::schedule()
{
    // refresh clears m_scheduled first, so a list set after a queued refresh has begun schedules
    // another one.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Queued, so the refresh runs once control returns to the event loop, after all pending
    // setters have stored their lists.
    QMetaObject::invokeMethod(this, &ProblemsModel::refresh, Qt::QueuedConnection);
}

QString ProblemsModel::tooltip() const
{
    // Counts the rows the model currently holds: 0 gives the plain label, 1 the singular form.
    const int n = count();
    if (n == 0)
        return QStringLiteral("Notifications");
    return n == 1 ? QStringLiteral("1 notification") : QStringLiteral("%1 notifications").arg(n);
}

// Order of checks: a failed load wins over loading, and "loading" is shown only while there are no
// workstations. With loading true, 5 workstations and 0 problems, the state is "clear", so a
// reload keeps what is on screen.
QString panelStateOf(bool loadFailed, bool loading, int workstations, int problems)
{
    if (loadFailed)
        return QStringLiteral("error");
    if (loading && workstations == 0)
        return QStringLiteral("loading");
    return problems == 0 ? QStringLiteral("clear") : QStringLiteral("list");
}

QString ProblemsModel::panelState() const
{
    // With no store set there is nothing to report yet.
    if (!m_store)
        return QStringLiteral("loading");
    // Before the first answer the store is not loading yet, but nothing has been checked either.
    const bool loading = m_store->loading() || !m_store->loaded();
    // The store holding an error value counts as a failed load.
    return panelStateOf(m_store->error().has_value(), loading, m_store->count(), count());
}

QString ProblemsModel::errorText() const
{
    return m_store ? m_store->errorText() : QString();
}

QString ProblemsModel::checkedText() const
{
    // Uses the store's row count, 0 when there is no store; the text does not check breaks itself.
    const int n = m_store ? m_store->count() : 0;
    return n == 1 ? QStringLiteral("1 machine checked · no one on break.")
                  : QStringLiteral("%1 machines checked · no one on break.").arg(n);
}

void ProblemsModel::refresh()
{
    // Cleared first, so a setter called during this refresh schedules a new one instead of being
    // lost.
    m_scheduled = false;
    ProblemInputs inputs;
    // Without facts the digest stays default, and only the polled lists can produce problems.
    if (const EstateFacts *facts = EstateFacts::of(m_store))
        inputs.digest = facts->digest();
    if (m_store) {
        inputs.liveStatus = m_store->liveStatus();
        // inputs lives only for this call, so the copied pointer is used only while m_store has
        // just been checked.
        WorkstationStore *store = m_store;
        inputs.lookup = [store](const QString &id) -> std::optional<std::pair<QString, QString>> {
            if (const WorkstationStore::RecordPtr r = store->recordById(id))
                return std::pair{r->employee, r->vm};
            return std::nullopt;
        };
        // Breaks in list order; a summary for a workstation that is not in the list comes after, by id.
        // Sorted again only when the summaries or the rows change, not at every status event.
        const std::pair<int, int> breaksKey{m_store->breaksRevision(), m_store->count()};
        if (breaksKey != m_breaksKey) {
            m_breaksKey = breaksKey;
            m_onBreak.clear();
            m_overstays.clear();
            const auto &breaks = m_store->breakSummaries();
            QList<std::pair<int, QString>> ordered;
            for (auto it = breaks.cbegin(); it != breaks.cend(); ++it) {
                if (it.value().onBreak) {
                    const int row = m_store->rowOf(it.key());
                    // A workstation not in the list gets INT_MAX, so it sorts after every listed
                    // row. Such entries tie on row and are ordered by id through the pair
                    // comparison.
                    ordered.append({row < 0 ? INT_MAX : row, it.key()});
                }
            }
            std::sort(ordered.begin(), ordered.end());
            for (const auto &[row, id] : ordered) {
                Q_UNUSED(row)
                (breaks.value(id).activeBreakIsOverstay ? m_overstays : m_onBreak).append({id, {}, {}, {}});
            }
        }
        inputs.onBreak = m_onBreak;
        inputs.overstays = m_overstays;
    }
    // The polled lists are re-read on every refresh; only the break lists are cached.
    inputs.lockedOut = entriesFrom(m_lockedOut);
    inputs.maintenance = entriesFrom(m_maintenance);
    inputs.installs = entriesFrom(m_installs, QStringLiteral("processName"));
    inputs.transfers = entriesFrom(m_transfers, QStringLiteral("fileName"));

    const QList<Problem> problems = problemsOf(inputs);
    // Old 3 rows, new 5 with row 1 changed: row 1 gets dataChanged, then rows 3 and 4 are
    // inserted. With equal sizes only dataChanged is sent.
    if (problems != m_problems) {
        // Rows keep their place and delegates: changed rows are signalled alone, rows come and go at the end.
        const qsizetype common = std::min(problems.size(), m_problems.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (m_problems[i] != problems[i]) {
                m_problems[i] = problems[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
        if (problems.size() < m_problems.size()) {
            // Rows past the common length are removed from the end; the common ones were already
            // updated above.
            beginRemoveRows({}, int(common), int(m_problems.size() - 1));
            m_problems.resize(common);
            endRemoveRows();
        } else if (problems.size() > m_problems.size()) {
            beginInsertRows({}, int(common), int(problems.size() - 1));
            // The common part already equals the new list, so assigning the whole list only adds
            // the tail rows.
            m_problems = problems;
            endInsertRows();
        }
    }
    // Emitted on every refresh, even with an unchanged list, because panelState, errorText and
    // checkedText follow the store's state, which can move without any problem changing.
    Q_EMIT problemsChanged();
}

int ProblemsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_problems.size());
}

QVariant ProblemsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indices and indices of other models before m_problems is read by row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Problem &p = m_problems[index.row()];
    switch (role) {
    case KindRole:
        return p.kind;
    case SeverityRole:
        return p.severity;
    // The display role returns the title, so plain views show the title.
    case Qt::DisplayRole:
    case TitleRole:
        return p.title;
    case BodyRole:
        return p.body;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProblemsModel::roleNames() const
{
    // Names QML delegates use to read each problem's fields.
    return {{KindRole, "kind"}, {SeverityRole, "severity"}, {TitleRole, "title"}, {BodyRole, "body"}};
}

} // namespace korvane::analytics
