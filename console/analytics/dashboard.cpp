/*
 * Computes the dashboard's figures from the workstation store's estate digest and the fleet's
 * activity summary, and filters the workstation cards by search text. DashboardViewModel listens
 * to the store's EstateFacts. On each change, refresh compares the new digest with the last one,
 * feeds the attention entries into AttentionModel, and emits figuresChanged only when something
 * displayed differs. start, once per object and only with a client, fires two independent
 * requests: the summary of the last seven days and the signed-in administrator's profile. Each
 * request stores its result and emits its own signal, and a failure leaves the earlier state.
 * DashboardCardsModel is a proxy over the store that keeps the rows matching a needle.
 */
#include "console/analytics/dashboard.h"

#include "console/analytics/logging.h"
#include "console/ui/formats.h"
#include "console/workstations/readings.h"
#include "console/workstations/workstationstore.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace korvane::analytics {

using workstations::WorkstationStatus;

DashboardFigures figuresOf(const EstateDigest &d)
{
    DashboardFigures f;
    f.connected = d.count(WorkstationStatus::Connected);
    f.total = d.total;
    // Uptime is a percentage rounded to one decimal: 2 of 3 connected gives round(666.67) / 10 =
    // 66.7; an empty estate gives 0.
    f.uptime = d.total > 0 ? std::round(double(f.connected) / d.total * 1000.0) / 10.0 : 0.0;
    f.attention = d.attentionCount;
    // Connecting and Reconnecting are counted together for the footnotes shown when nothing needs
    // attention.
    f.connecting = d.count(WorkstationStatus::Connecting) + d.count(WorkstationStatus::Reconnecting);
    f.people = d.people;
    return f;
}

QString trendOf(const DashboardFigures &f)
{
    // An empty estate shows no trend; otherwise uptime of 60% or more is "up".
    if (f.total <= 0)
        return {};
    return f.uptime >= 60 ? QStringLiteral("up") : QStringLiteral("down");
}

QString firstNameOf(const QString &displayName)
{
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("there");
    // The first word split on any whitespace, so a two-word name gives its first word and leading
    // spaces are already gone.
    return trimmed.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
}

bool matchesDashboardSearch(const workstations::WorkstationRecord &r, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    // A case-insensitive substring search over five fields; an empty needle matches every record.
    const auto has = [&needle](const QString &field) { return field.contains(needle, Qt::CaseInsensitive); };
    return has(r.employee) || has(r.vm) || has(r.dept) || has(r.vmId) || has(r.ip);
}

DashboardCardsModel::DashboardCardsModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // countChanged follows every change of the filtered row set, so a QML count bound to it stays
    // current.
    const auto recount = [this] { Q_EMIT countChanged(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, recount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(this, &QAbstractItemModel::modelReset, this, recount);
    connect(this, &QAbstractItemModel::layoutChanged, this, recount);
}

void DashboardCardsModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    // The store is also the source model, so filterAcceptsRow's source row numbers index the
    // store's records directly.
    setSourceModel(store);
    Q_EMIT storeChanged();
}

void DashboardCardsModel::setSearchText(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    const QString needle = workstations::searchNeedle(text);
    // Edits that leave searchNeedle's result the same do not refilter, yet searchTextChanged is
    // still emitted.
    if (needle != m_needle) {
        m_needle = needle;
        invalidateRowsFilter();
    }
    Q_EMIT searchTextChanged();
}

bool DashboardCardsModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_needle.isEmpty())
        return true;
    // While a search is active, a row without a store or record is hidden.
    const WorkstationStore::RecordPtr record = m_store ? m_store->recordAt(sourceRow) : nullptr;
    return record && matchesDashboardSearch(*record, m_needle);
}

AttentionModel::AttentionModel(QObject *parent) : QAbstractListModel(parent) {}

void AttentionModel::setEntries(const QList<AttentionEntry> &entries)
{
    // Rows both lists share are updated in place, signalling only those that differ; then the tail
    // is removed or appended, e.g. going from 5 rows to 3 compares rows 0–2 and removes rows 3–4.
    const qsizetype common = std::min(entries.size(), m_entries.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (m_entries[i] != entries[i]) {
            m_entries[i] = entries[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (entries.size() < m_entries.size()) {
        beginRemoveRows({}, int(common), int(m_entries.size() - 1));
        m_entries.resize(common);
        endRemoveRows();
    } else if (entries.size() > m_entries.size()) {
        beginInsertRows({}, int(common), int(entries.size() - 1));
        // The whole list is assigned; its first common entries already equal what the loop copied.
        m_entries = entries;
        endInsertRows();
    }
}

int AttentionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant AttentionModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and indexes with a parent give an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AttentionEntry &e = m_entries[index.row()];
    switch (role) {
    case IdRole:
        return e.id;
    // DisplayRole and VmRole both give the machine name.
    case Qt::DisplayRole:
    case VmRole:
        return e.vm;
    case EmployeeRole:
        // A blank employee shows as "Unassigned", while StreamEmployeeRole keeps the raw value.
        return e.employee.trimmed().isEmpty() ? DashboardViewModel::tr("Unassigned") : e.employee;
    case StreamEmployeeRole:
        return e.employee;
    case StatusLabelRole:
        return workstations::statusLabel(e.status);
    case StatusToneRole:
        return workstations::statusTone(e.status);
    default:
        return {};
    }
}

QHash<int, QByteArray> AttentionModel::roleNames() const
{
    return {{IdRole, "workstationId"}, {VmRole, "vm"},           {EmployeeRole, "employee"},
            {StreamEmployeeRole, "streamEmployee"}, {StatusLabelRole, "statusLabel"}, {StatusToneRole, "statusTone"}};
}

DashboardViewModel::DashboardViewModel(QObject *parent) : QObject(parent), m_attention(new AttentionModel(this)) {}

void DashboardViewModel::setApi(ApiClient *api)
{
    if (m_api != api) {
        m_api = api;
        Q_EMIT apiChanged();
    }
}

void DashboardViewModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    // The old store's connection is dropped first, so a previous store can no longer trigger
    // refresh.
    disconnect(m_connection);
    m_store = store;
    // A store without EstateFacts is not followed; refresh then works from an empty digest.
    if (EstateFacts *facts = EstateFacts::of(store))
        m_connection = connect(facts, &EstateFacts::changed, this, &DashboardViewModel::refresh);
    Q_EMIT storeChanged();
    refresh();
}

void DashboardViewModel::refresh()
{
    const EstateFacts *facts = EstateFacts::of(m_store);
    EstateDigest digest = facts ? facts->digest() : EstateDigest();
    // An identical digest changes nothing and emits nothing.
    if (digest == m_digest)
        return;
    // Compared before the move, because m_digest is replaced on the next line.
    const bool attentionChanged = digest.attention != m_digest.attention;
    m_digest = std::move(digest);
    m_attention->setEntries(m_digest.attention);
    const DashboardFigures figures = figuresOf(m_digest);
    // pill() reads m_digest, so it has to run after the new digest is stored.
    QVariantMap pill = this->pill();
    // Only when something shown changed: an event that moves a machine between two states the figures
    // do not tell apart re-evaluates nothing.
    if (figures != m_figures || pill != m_pill || attentionChanged) {
        m_figures = figures;
        m_pill = std::move(pill);
        Q_EMIT figuresChanged();
    }
}

void DashboardViewModel::start()
{
    // Only the first start with a client does anything; a start without one leaves a later call
    // free to try.
    if (m_started || !m_api)
        return;
    m_started = true;
    readSummary();
    readAdministrator();
}

QCoro::Task<> DashboardViewModel::readSummary()
{
    QPointer<DashboardViewModel> self(this);
    QPointer<ApiClient> client(m_api);
    const QDateTime to = now();
    // 10080 minutes, a window of seven days ending now.
    const QDateTime from = to.addSecs(-10080 * 60);
    const ApiResponse response = co_await client->apiRequest(summaryPath(QString(), from, to, 10));
    if (!self)
        co_return;
    // Qualified because the member coroutine of the same name would otherwise be found.
    const JsonRead<ActivitySummary> read = analytics::readSummary(response);
    if (!read.ok()) {
        qCDebug(lcAnalytics) << "dashboard summary unavailable, status" << read.error.status;
        co_return; // shown as unknown, not as an error
    }
    m_summary = read.value;
    Q_EMIT summaryChanged();
}

QCoro::Task<> DashboardViewModel::readAdministrator()
{
    QPointer<DashboardViewModel> self(this);
    QPointer<ApiClient> client(m_api);
    const ApiResponse response = co_await client->apiRequest(QStringLiteral("/api/administrators/me"));
    if (!self)
        co_return;
    // An empty fallback, as profile failures are never displayed.
    const JsonRead<QJsonObject> read = readObject(response, QString());
    if (!read.ok())
        co_return;
    const QJsonObject &me = *read.value;
    const QString name = me.value(QStringLiteral("displayName")).toString().trimmed();
    const QString lastLogin = me.value(QStringLiteral("lastLoginUtc")).toString();
    // A blank name shows the unknown text, while firstNameOf gives "there" for it.
    m_administrator = {
        {QStringLiteral("displayName"), name.isEmpty() ? format::unknown() : boundedText(name, 200)},
        {QStringLiteral("firstName"), firstNameOf(name)},
        {QStringLiteral("initials"), workstations::initialsOf(name)},
        {QStringLiteral("email"), boundedText(me.value(QStringLiteral("email")).toString(), 320)},
        {QStringLiteral("role"), boundedText(me.value(QStringLiteral("role")).toString(), 100)},
        {QStringLiteral("lastSignIn"), lastLogin.isEmpty() ? format::unknown()
                                                           : tr("Last sign-in %1").arg(format::dateTime(lastLogin))},
    };
    Q_EMIT administratorChanged();
}

QString DashboardViewModel::greeting() const
{
    // Until the profile has arrived the map has no firstName, so the greeting reads "Welcome back,
    // there".
    return tr("Welcome back, %1").arg(m_administrator.value(QStringLiteral("firstName"), QStringLiteral("there")).toString());
}

QString DashboardViewModel::dateLine() const
{
    const QDate today = now().toLocalTime().date();
    // The date comes from now() in local time, with weekday and month names from the current
    // locale.
    return QLocale().toString(today, QStringLiteral("dddd, MMMM d")) + tr(" · Here's how your estate is doing.");
}

QVariantMap DashboardViewModel::pill() const
{
    const workstations::FleetHealth health = workstations::fleetHealthOf(m_digest.byStatus);
    // A healthy fleet gets a fixed label; any other tone keeps fleetHealthOf's label.
    const QString label = health.tone == QLatin1String("success") ? tr("All systems healthy") : health.label;
    return {{QStringLiteral("label"), label}, {QStringLiteral("tone"), health.tone}};
}

QString DashboardViewModel::uptimeText() const
{
    // One decimal, e.g. "66.7%".
    return QString::number(m_figures.uptime, 'f', 1) + QLatin1Char('%');
}

QString DashboardViewModel::peopleFootnote() const
{
    // Singular text only for exactly one person.
    return m_figures.people == 1 ? tr("1 person monitored") : tr("%1 people monitored").arg(m_figures.people);
}

QString DashboardViewModel::attentionFootnote() const
{
    // Machines needing attention take precedence over machines still connecting.
    if (m_figures.attention > 0)
        return tr("error / stopped / update");
    if (m_figures.connecting > 0)
        return tr("%1 still connecting").arg(m_figures.connecting);
    return tr("All healthy");
}

QVariantList DashboardViewModel::attentionList() const
{
    QVariantList list;
    // The same entries AttentionModel holds, as plain maps with the same keys and the same
    // "Unassigned" rule.
    for (const AttentionEntry &e : m_digest.attention) {
        list.append(QVariantMap{{QStringLiteral("id"), e.id},
                                {QStringLiteral("vm"), e.vm},
                                {QStringLiteral("employee"), e.employee.trimmed().isEmpty() ? tr("Unassigned") : e.employee},
                                {QStringLiteral("streamEmployee"), e.employee},
                                {QStringLiteral("statusLabel"), workstations::statusLabel(e.status)},
                                {QStringLiteral("statusTone"), workstations::statusTone(e.status)}});
    }
    return list;
}

QString DashboardViewModel::attentionEmptyText() const
{
    // Empty while there are entries, so the list shows instead of the text.
    if (m_figures.attention > 0)
        return {};
    if (m_figures.connecting == 0)
        return tr("All systems healthy — nothing needs review.");
    return m_figures.connecting == 1 ? tr("Nothing needs review — but 1 machine is still connecting.")
                                     : tr("Nothing needs review — but %1 machines are still connecting.")
                                           .arg(m_figures.connecting);
}

QString DashboardViewModel::trackedText() const
{
    // Without a summary the unknown text is shown rather than a zero time.
    return m_summary ? trackedTime(double(m_summary->totalSeconds)) : format::unknown();
}

QVariantList DashboardViewModel::fleetBars() const
{
    // Without a summary every bar shows zero.
    const ActivitySummary s = m_summary.value_or(ActivitySummary());
    const auto bar = [](const QString &label, qint64 seconds, const QString &tone) {
        // The bar text floors while the tooltip rounds: 5399 s is 1.4997 h, shown as "1h" with the
        // tooltip "1.5h".
        const double hours = double(seconds) / 3600.0;
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("value"), double(seconds)},
                           {QStringLiteral("valueText"), QStringLiteral("%1h").arg(qint64(std::floor(hours)))},
                           {QStringLiteral("tone"), tone},
                           {QStringLiteral("tooltip"), QStringLiteral("%1: %2h").arg(label, QString::number(hours, 'f', 1))}};
    };
    return {bar(tr("Productive"), s.productiveSeconds, QStringLiteral("success")),
            bar(tr("Neutral"), s.neutralSeconds, QStringLiteral("info")),
            bar(tr("Unprod."), s.unproductiveSeconds, QStringLiteral("warning")),
            bar(tr("Unknown"), s.unknownSeconds, QStringLiteral("neutral"))};
}

int DashboardViewModel::focusPercent() const
{
    // 0 both when no summary is held and when the total is 0.
    return m_summary ? sharePercent(double(m_summary->productiveSeconds), double(m_summary->totalSeconds)) : 0;
}

QString DashboardViewModel::productiveText() const
{
    // Always with hours, e.g. 5400 productive seconds read "1h 30m".
    return m_summary ? trackedTime(double(m_summary->productiveSeconds)) : tr("no data");
}

} // namespace korvane::analytics
