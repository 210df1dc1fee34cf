/*
 * Loads one workstation's recordings a page at a time and keeps the checked ids on that page.
 * Setting the api or the workstation starts `reload`, which bumps a generation counter and starts
 * `load`. `load` drops any answer that a newer request has overtaken, checks the page's shape, and
 * either records a failure with an empty list or rebuilds the rows and trims the selection. A page
 * past the end is corrected by jumping to the last real page.
 */
#include "console/media/recordingsbrowser.h"

#include "console/media/pageselection.h"
#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace korvane::media {

RecordingsBrowser::RecordingsBrowser(QObject *parent) : QObject(parent) {}

// A new client triggers a reload. That reload does nothing until a workstation id is also set.
void RecordingsBrowser::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    reload();
}

// Everything tied to the previous workstation, including the selection, is dropped before loading.
// This keeps ids from one machine from carrying over to the next.
void RecordingsBrowser::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    m_page = 1;
    m_total = 0;
    m_items.clear();
    m_selected.clear();
    m_loaded = false;
    m_failed = false;
    m_error.clear();
    Q_EMIT vmIdChanged();
    Q_EMIT selectionChanged();
    reload();
}

// Needs both a client and a workstation. Incrementing m_generation makes any load still in flight
// discard its answer at the check after its await.
void RecordingsBrowser::reload()
{
    if (!m_api || m_vmId.isEmpty())
        return;
    load(++m_generation);
}

QCoro::Task<> RecordingsBrowser::load(quint64 generation)
{
    // Detects whether this object was destroyed while the request was pending.
    QPointer<RecordingsBrowser> self(this);
    m_loading = true;
    Q_EMIT loadingChanged();
    // The id is percent-encoded so that characters such as '/' or '?' stay inside the path
    // segment. For page 2 the query reads page=2&pageSize=100.
    const ApiResponse response = co_await m_api->apiRequest(
        QStringLiteral("/api/vms/%1/recordings/page?page=%2&pageSize=%3")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_vmId)))
            .arg(m_page)
            .arg(PageSize));
    // An overtaken answer leaves all state alone, including m_loading, because the newer load owns
    // it now.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    Q_EMIT loadingChanged();
    JsonRead<QJsonObject> read = readObject(response, Fallback, {QStringLiteral("items"), QStringLiteral("totalCount")});
    if (read.ok()) {
        // Each recording needs its id and start; the figures must be numbers.
        bool readable = read.value->value(QLatin1String("items")).isArray() &&
                        read.value->value(QLatin1String("totalCount")).isDouble();
        for (const QJsonValue &item : read.value->value(QLatin1String("items")).toArray()) {
            const QJsonObject o = item.toObject();
            if (!readable || !o.value(QLatin1String("id")).isString() || !o.value(QLatin1String("startedUtc")).isString()) {
                readable = false;
                break;
            }
        }
        if (!readable)
            read = {std::nullopt, ApiError{Fallback, response.status, std::nullopt}};
    }
    if (!read.ok()) {
        // A stale list would read as the truth, and an unreadable one as "no recordings": drop it.
        m_failed = true;
        m_loaded = false;
        m_error = read.error.message;
        m_items.clear();
        m_total = 0;
        Q_EMIT loadedChanged();
        co_return;
    }
    const QJsonObject &page = *read.value;
    const QJsonArray items = page.value(QLatin1String("items")).toArray();
    m_total = page.value(QLatin1String("totalCount")).toInteger();
    // A page past the end, for example after deletions, is corrected. With 250 recordings on page
    // 4, ceil(250/100) = 3, so the browser moves to page 3 and reloads. The m_page > 1 condition
    // stops a loop at page 1.
    if (items.isEmpty() && m_total > 0 && m_page > 1) {
        m_page = std::max<int>(1, int((m_total + PageSize - 1) / PageSize));
        reload();
        co_return;
    }
    m_failed = false;
    m_loaded = true;
    m_error.clear();
    m_items.clear();
    // The ids on the new page, used to trim the selection.
    QSet<QString> present;
    for (const QJsonValue &value : items) {
        const QJsonObject o = value.toObject();
        const QString id = o.value(QLatin1String("id")).toString();
        const double seconds = o.value(QLatin1String("durationSeconds")).toDouble();
        const qint64 size = o.value(QLatin1String("sizeBytes")).toInteger();
        // A recording counts as on-demand only when `kind` is exactly "OnDemand".
        const bool onDemand = o.value(QLatin1String("kind")).toString() == QLatin1String("OnDemand");
        present.insert(id);
        m_items.append(QVariantMap{{QStringLiteral("id"), id},
                                   {QStringLiteral("startedUtc"), o.value(QLatin1String("startedUtc")).toString()},
                                   {QStringLiteral("durationSeconds"), seconds},
                                   {QStringLiteral("sizeBytes"), size},
                                   {QStringLiteral("onDemand"), onDemand},
                                   {QStringLiteral("startText"), format::dateTime(o.value(QLatin1String("startedUtc")).toString())},
                                   {QStringLiteral("lengthText"), QStringLiteral("%1 · %2").arg(format::duration(seconds),
                                                                                             format::byteSize(double(size)))}});
    }
    // Keeps only the checked ids that are still on this page. For example, {a, b} checked against
    // rows b and c leaves {b}.
    m_selected.intersect(present);
    Q_EMIT loadedChanged();
    Q_EMIT selectionChanged();
}

// Sums the current page only, not every recording.
qint64 RecordingsBrowser::pageBytes() const
{
    qint64 sum = 0;
    for (const QVariant &item : m_items)
        sum += item.toMap().value(QStringLiteral("sizeBytes")).toLongLong();
    return sum;
}

// With 250 recordings and 100 rows, this gives " · 250 · {bytes of these 100} on this page".
QString RecordingsBrowser::titleSuffix() const
{
    if (!m_loaded || m_total <= 0)
        return {};
    QString text = QStringLiteral(" · %1 · %2").arg(format::count(m_total), format::byteSize(double(pageBytes())));
    if (m_total > m_items.size())
        text += QStringLiteral(" on this page");
    return text;
}

QStringList RecordingsBrowser::selectedIds() const
{
    return selectedIdsOn(m_items, m_selected);
}

// Returned as a double for QML, and summed only over checked rows on this page.
double RecordingsBrowser::selectedBytes() const
{
    qint64 sum = 0;
    for (const QVariant &item : m_items) {
        const QVariantMap map = item.toMap();
        if (m_selected.contains(map.value(QStringLiteral("id")).toString()))
            sum += map.value(QStringLiteral("sizeBytes")).toLongLong();
    }
    return double(sum);
}

// Compares counts only. An empty page never counts as all selected.
bool RecordingsBrowser::allSelected() const
{
    return !m_items.isEmpty() && m_selected.size() == m_items.size();
}

// Only the lower bound is enforced here. A page past the end is pulled back by `load` once the
// total is known.
void RecordingsBrowser::goToPage(int page)
{
    page = std::max(1, page);
    if (page == m_page)
        return;
    m_page = page;
    reload();
}

// Emits only when setSelection reports that something changed.
void RecordingsBrowser::setSelected(const QString &id, bool selected)
{
    if (setSelection(m_selected, id, selected))
        Q_EMIT selectionChanged();
}

// Selecting all covers the rows on this page only.
void RecordingsBrowser::selectAll(bool selected)
{
    m_selected.clear();
    if (selected) {
        for (const QVariant &item : std::as_const(m_items))
            m_selected.insert(item.toMap().value(QStringLiteral("id")).toString());
    }
    Q_EMIT selectionChanged();
}

void RecordingsBrowser::clearSelection()
{
    selectAll(false);
}

// The ids are not used, and both branches reload. A full deletion also resets to page 1, because
// later pages can no longer exist.
void RecordingsBrowser::afterDeletion(const QStringList &ids, bool everything)
{
    Q_UNUSED(ids)
    clearSelection();
    if (everything && m_page != 1) {
        m_page = 1;
        reload();
        return;
    }
    reload();
}

} // namespace korvane::media
