/*
 * Builds the request path for one page of DNS events from five filter strings plus page and page
 * size. It reads the items and total count from the answer through the ServerListModel hooks. A
 * filter change resets to page 1 and calls refresh(), which reloads the page and starts a separate
 * summary request. A page change reloads only the list. Summary answers are checked against a
 * generation counter, so only the newest request is applied. Rows are shaped per role, and the
 * workstation name comes from an optional WorkstationStore.
 */
#include "console/dnsfilter/dnseventlistmodel.h"

#include "console/workstations/workstationstore.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

namespace korvane::dnsfilter {

DnsEventListModel::DnsEventListModel(QObject *parent) : ServerListModel(parent) {}

void DnsEventListModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
}

// Each generated setter compares before assigning, so an unchanged value neither resets the page
// nor sends a request.
#define KORVANE_DNS_FILTER_SETTER(name, member)                                                                    \
    void DnsEventListModel::name(const QString &value)                                                             \
    {                                                                                                              \
        if (member == value)                                                                                       \
            return;                                                                                                \
        member = value;                                                                                            \
        filterChanged();                                                                                           \
    }
KORVANE_DNS_FILTER_SETTER(setVmId, m_vmId)
KORVANE_DNS_FILTER_SETTER(setKind, m_kind)
KORVANE_DNS_FILTER_SETTER(setResult, m_result)
KORVANE_DNS_FILTER_SETTER(setMinSeverity, m_minSeverity)
#undef KORVANE_DNS_FILTER_SETTER

void DnsEventListModel::setQuery(const QString &value)
{
    // Trimming happens before the comparison, so adding only surrounding spaces to the same query
    // causes no reload.
    const QString trimmed = value.trimmed();
    if (m_query == trimmed)
        return;
    m_query = trimmed;
    filterChanged();
}

void DnsEventListModel::filterChanged()
{
    // The page goes back to 1 because the old page number may lie past the end of the new result
    // set.
    m_page = 1;
    Q_EMIT filtersChanged();
    refresh();
}

void DnsEventListModel::setPage(int page)
{
    // Pages below 1 and the current page are ignored; unlike a filter change, this reloads only
    // the list, not the summary.
    if (page < 1 || page == m_page)
        return;
    m_page = page;
    Q_EMIT filtersChanged();
    invalidate();
    reload();
}

bool DnsEventListModel::filtered() const
{
    return !m_vmId.isEmpty() || !m_kind.isEmpty() || !m_result.isEmpty() || !m_minSeverity.isEmpty() ||
           !m_query.isEmpty();
}

void DnsEventListModel::refresh()
{
    invalidate();
    reload();
    // The generation is incremented before the call, which makes any summary request still in
    // flight stale.
    loadSummary(++m_summaryGeneration);
}

QString DnsEventListModel::requestPath() const
{
    // Values are percent-encoded, and empty ones are skipped. With kind "DnsQuery", page 2 and
    // nothing else set, the path ends in "?kind=DnsQuery&page=2&pageSize=50". page and pageSize
    // are never empty, so the query part is never empty.
    const QList<QPair<QString, QString>> items = {
        {QStringLiteral("vmId"), m_vmId},           {QStringLiteral("kind"), m_kind},
        {QStringLiteral("result"), m_result},       {QStringLiteral("minSeverity"), m_minSeverity},
        {QStringLiteral("q"), m_query},             {QStringLiteral("page"), QString::number(m_page)},
        {QStringLiteral("pageSize"), QString::number(pageSize())}};
    QStringList parts;
    for (const auto &[key, value] : items) {
        // Empty filters are not sent.
        if (!value.isEmpty())
            parts.append(key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    return QStringLiteral("/api/korvanedns/events?") + parts.join(u'&');
}

QString DnsEventListModel::loadFallback() const
{
    return QStringLiteral("Failed to load KorvaneDNS events.");
}

JsonRead<QJsonArray> DnsEventListModel::readItems(const ApiResponse &response) const
{
    // Rows are read from the answer's items array, with the load fallback as the error text.
    return readArray(response, loadFallback(), QStringLiteral("items"), {QStringLiteral("id")});
}

void DnsEventListModel::answered(const ApiResponse &response)
{
    // A body that is not a JSON object, or lacks totalCount, reads as 0; the signal fires only
    // when the value changes.
    const int total = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("totalCount")).toInt();
    if (total != m_totalCount) {
        m_totalCount = total;
        Q_EMIT totalCountChanged();
    }
}

QString DnsEventListModel::kindLabel(const QString &kind)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("DnsQuery"), QStringLiteral("Domain")},      {QStringLiteral("WebRequest"), QStringLiteral("Web page")},
        {QStringLiteral("FileTransfer"), QStringLiteral("File transfer")}, {QStringLiteral("GitHub"), QStringLiteral("GitHub")},
        {QStringLiteral("Bypass"), QStringLiteral("Bypass")},        {QStringLiteral("Tamper"), QStringLiteral("Tamper")},
        {QStringLiteral("Identity"), QStringLiteral("Sign-in")},     {QStringLiteral("Application"), QStringLiteral("Application")}};
    // Unknown kinds are returned unchanged as their own label.
    return labels.value(kind, kind);
}

QString DnsEventListModel::whoText(const QJsonObject &event) const
{
    const QString employee = event.value(QStringLiteral("employeeName")).toString();
    const QString vmId = event.value(QStringLiteral("virtualMachineId")).toString();
    // Without a store, or for a workstation the store does not know, the first eight characters of
    // the id stand in for the machine name.
    const auto record = m_store ? m_store->recordById(vmId) : nullptr;
    const QString machine = record ? record->vm : vmId.left(8);
    return (employee.isEmpty() ? QStringLiteral("—") : employee) + QStringLiteral(" — ") + machine;
}

QHash<int, QByteArray> DnsEventListModel::roleNames() const
{
    QHash<int, QByteArray> roles = ServerListModel::roleNames();
    roles.insert(TimeTextRole, "timeText");
    roles.insert(TimeTooltipRole, "timeTooltip");
    roles.insert(WhoRole, "who");
    roles.insert(KindLabelRole, "kindLabel");
    roles.insert(SeverityTagRole, "severityTag");
    roles.insert(ResultRole, "result");
    roles.insert(LineRole, "line");
    roles.insert(ReasonRole, "reason");
    roles.insert(IncidentRole, "raisedIncident");
    return roles;
}

QVariant DnsEventListModel::roleData(const QJsonObject &item, int role) const
{
    switch (role) {
    case TimeTextRole:
    case TimeTooltipRole: {
        // One parse serves both roles. TimeTextRole gets HH:mm and TimeTooltipRole gets the
        // locale's long format, both in local time. An unparsable timestamp shows a dash in both.
        const QDateTime t = QDateTime::fromString(item.value(QStringLiteral("occurredUtc")).toString(), Qt::ISODateWithMs);
        if (!t.isValid())
            return QStringLiteral("—");
        const QDateTime local = t.toLocalTime();
        return role == TimeTextRole ? local.toString(QStringLiteral("HH:mm")) : QLocale().toString(local, QLocale::LongFormat);
    }
    case WhoRole:
        return whoText(item);
    case KindLabelRole:
        return kindLabel(item.value(QStringLiteral("kind")).toString());
    case SeverityTagRole: {
        const QString severity = item.value(QStringLiteral("severity")).toString();
        // Informational events get an empty tag, so only other severities show one, upper-cased.
        return severity == QStringLiteral("Informational") ? QString() : severity.toUpper();
    }
    case ResultRole:
        return item.value(QStringLiteral("result")).toString();
    case LineRole:
        return item.value(QStringLiteral("line")).toString();
    case ReasonRole:
        return item.value(QStringLiteral("reason")).toString();
    case IncidentRole:
        // An event counts as having raised an incident when its securityViolationId is a non-empty
        // string.
        return !item.value(QStringLiteral("securityViolationId")).toString().isEmpty();
    default:
        return ServerListModel::roleData(item, role);
    }
}

QCoro::Task<> DnsEventListModel::loadSummary(quint64 generation)
{
    // Without an API client nothing is requested and summaryLoading is left unchanged.
    ApiClient *client = api();
    if (!client)
        co_return;
    // The guarded pointer lets the coroutine notice that the model was destroyed while it was
    // waiting.
    QPointer<DnsEventListModel> self(this);
    m_summaryLoading = true;
    Q_EMIT summaryChanged();
    QString path = QStringLiteral("/api/korvanedns/events/summary");
    // Of the filters, only the workstation narrows the summary; kind, result, severity and query
    // do not.
    if (!m_vmId.isEmpty())
        path += QStringLiteral("?vmId=") + QString::fromLatin1(QUrl::toPercentEncoding(m_vmId));
    const ApiResponse response = co_await client->apiRequest(path);
    // A stale answer is dropped without clearing summaryLoading, because the newer request clears
    // it when it finishes.
    if (!self || generation != m_summaryGeneration)
        co_return;
    const QStringList required = {QStringLiteral("total")};
    // total is listed as required, so an answer without it counts as a failed read and empties the
    // summary.
    const JsonRead<QJsonObject> read = readObject(response, QStringLiteral("Failed to load the summary."), required);
    // A failed summary hides the tiles.
    m_summary = read.ok() ? read.value->toVariantMap() : QVariantMap();
    m_summaryLoading = false;
    Q_EMIT summaryChanged();
}

} // namespace korvane::dnsfilter
