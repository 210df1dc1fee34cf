/*
 * Presents one page of audit events as table rows for QML, on top of PagedListModel. The six
 * filter setters all go through setFilter, which stores the trimmed value and only reloads while
 * the model is active. setActive(true) then reads with every filter already applied. requestPath
 * builds the query from the filters and the current page, and roleData turns each event object
 * into cell text. Actor and workstation names are resolved when a cell is read, not stored in the
 * rows. A name change therefore only needs a dataChanged over the two name columns, with no new
 * request.
 */
#include "console/security/auditeventsmodel.h"

#include "console/security/auditcatalogue.h"
#include "console/ui/formats.h"
#include "console/workstations/workstationstore.h"

#include <QUrl>

namespace korvane::security {

namespace {
// A missing, null or non-string value (for example a numeric id) gives an empty string, which the
// callers turn into a dash.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
} // namespace

QString shortId(const QString &id)
{
    // For example, an id "3f2a9c71-aa10-…" shows as "3f2a9c71". Ids of 8 characters or fewer are
    // shown whole.
    return id.isEmpty() ? QStringLiteral("—") : id.left(8);
}

QString utcTimestamp(const QString &serverTime)
{
    const QDateTime moment = format::parseServerTime(serverTime);
    // When the text cannot be parsed, it is returned unchanged, so a malformed time stays visible
    // rather than becoming blank.
    return moment.isValid() ? moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : serverTime;
}

AuditEventsModel::AuditEventsModel(QObject *parent) : PagedListModel(DefaultPageSize, parent)
{
    // The footer depends on both the page and the total, so either change re-announces it.
    connect(this, &PagedListModel::pageChanged, this, &AuditEventsModel::footerChanged);
    connect(this, &PagedListModel::totalChanged, this, &AuditEventsModel::footerChanged);
}

// Takes the member by reference so all six filters share one compare-notify-reload path. A value
// equal to the stored one (after the caller's trimming) does nothing, so "x " after "x" causes no
// request.
void AuditEventsModel::setFilter(QString &member, const QString &value)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT filterPropertiesChanged();
    // Filters set before activation are only stored; setActive picks them up in a single reload.
    if (m_active)
        filterChanged();
}

void AuditEventsModel::setVirtualMachineId(const QString &id) { setFilter(m_vmId, id.trimmed()); }
void AuditEventsModel::setActorId(const QString &id) { setFilter(m_actorId, id.trimmed()); }
void AuditEventsModel::setEventType(const QString &type) { setFilter(m_eventType, type.trimmed()); }
void AuditEventsModel::setFromUtc(const QString &time) { setFilter(m_fromUtc, time.trimmed()); }
void AuditEventsModel::setToUtc(const QString &time) { setFilter(m_toUtc, time.trimmed()); }
void AuditEventsModel::setSearch(const QString &text) { setFilter(m_search, text.trimmed()); }

void AuditEventsModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    // Turning the model off does nothing beyond the flag: the rows already shown stay.
    if (m_active) {
        invalidate();
        reload();
    }
}

void AuditEventsModel::setActorNames(const QVariantMap &names)
{
    // QVariantMap equality compares keys and values, so re-setting an identical map causes no
    // repaint.
    if (names == m_actorNames)
        return;
    m_actorNames = names;
    namesUpdated();
}

void AuditEventsModel::setStore(WorkstationStore *store)
{
    if (store == m_store)
        return;
    // Drops every connection from the old store to this model, so its later signals no longer
    // repaint these rows.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // Names arrive with the estate; a refresh that renames a workstation shows at once.
        connect(m_store, &WorkstationStore::countChanged, this, &AuditEventsModel::namesUpdated);
        connect(m_store, &WorkstationStore::loadingChanged, this, &AuditEventsModel::namesUpdated);
    }
    // Also runs when the store is cleared, so workstation cells fall back to short ids at once.
    namesUpdated();
}

void AuditEventsModel::namesUpdated()
{
    Q_EMIT namesChanged();
    // An empty model is skipped because index(0) to index(-1) would not be a valid range. Only the
    // actor and workstation columns are announced, since no other cell depends on names.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ActorRole, VmRole});
}

QString AuditEventsModel::footerText() const
{
    // For example, page 2 of 7 pages with 153 events gives "Page 2 of 7 · 153 total", with the
    // count shaped by format::count.
    return QStringLiteral("Page %1 of %2 · %3 total")
        .arg(page())
        .arg(pageCount())
        .arg(format::count(totalCount()));
}

QString AuditEventsModel::requestPath() const
{
    QStringList parts;
    // Each value is percent-encoded, so a search such as "a&b" becomes "search=a%26b" and cannot
    // split the query. Page and page size are never empty, so they are always sent.
    const auto add = [&parts](const char *name, const QString &value) {
        if (!value.isEmpty())
            parts.append(QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("virtualMachineId", m_vmId);
    add("actorId", m_actorId);
    add("eventType", m_eventType);
    add("fromUtc", m_fromUtc);
    add("toUtc", m_toUtc);
    add("search", m_search);
    add("page", QString::number(page()));
    add("pageSize", QString::number(pageSize()));
    // With no filters on the first page, this gives "/api/audit-events?page=1&pageSize=25".
    return QStringLiteral("/api/audit-events?") + parts.join(QLatin1Char('&'));
}

QHash<int, QByteArray> AuditEventsModel::roleNames() const
{
    // Starts from the base's roles so inherited roles keep working next to the custom ones.
    QHash<int, QByteArray> names = PagedListModel::roleNames();
    names.insert({
        {TimestampRole, "timestamp"},
        {EventLabelRole, "eventLabel"},
        {ActorRole, "actor"},
        {VmRole, "vm"},
        {SourceRole, "source"},
        {ResultRole, "result"},
        {ResultToneRole, "resultTone"},
    });
    return names;
}

QVariant AuditEventsModel::roleData(const QJsonObject &e, int role) const
{
    switch (role) {
    case TimestampRole:
        return utcTimestamp(text(e, "utcTimestamp"));
    case EventLabelRole:
        return auditEventLabel(text(e, "eventType"));
    case ActorRole: {
        const QString id = text(e, "actorId");
        const QString name = m_actorNames.value(id).toString();
        // A name is used only when both the id and its name are non-empty. Otherwise shortId gives
        // the first 8 characters, or a dash for no id.
        return !id.isEmpty() && !name.isEmpty() ? name : shortId(id);
    }
    case VmRole: {
        const QString id = text(e, "vmId");
        if (!id.isEmpty() && m_store) {
            // Falls back to the short id when there is no store, the id is not in it, or the
            // record's name is empty.
            if (const auto record = m_store->recordById(id); record && !record->vm.isEmpty())
                return record->vm;
        }
        return shortId(id);
    }
    case SourceRole: {
        const QString address = text(e, "sourceAddress");
        return address.isEmpty() ? QStringLiteral("—") : address;
    }
    case ResultRole:
        return text(e, "result");
    case ResultToneRole:
        return auditResultTone(text(e, "result"));
    default:
        // Roles not handled here are answered by the base.
        return PagedListModel::roleData(e, role);
    }
}

} // namespace korvane::security
