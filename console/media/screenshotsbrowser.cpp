/*
 * Loads one workstation's screenshots from the server page by page, together with per-day counts,
 * and shapes them into maps and day groups for QML. reload() bumps a generation counter. load()
 * then sends the page and days requests together and drops the results if a newer load started or
 * the object was destroyed. Range setters, page moves and the viewer's next and previous all go
 * back through reload(). The viewer uses m_open to pick the first or last item once the
 * neighbouring page arrives. The selection is a set of ids, pruned after each load to those on the
 * page.
 */
#include "console/media/screenshotsbrowser.h"

#include "console/media/mediadeletion.h"
#include "console/media/pageselection.h"
#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

namespace korvane::media {

namespace {
// Server text as the tiles and the viewer show it, cut to a sane length.
QString text(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    // Missing or non-string values become empty text.
    return v.isString() ? boundedText(v.toString()) : QString();
}

/// The page: `items` of screenshots that each carry an id and a capture time, and a numeric total.
JsonRead<QJsonObject> readPage(const ApiResponse &response)
{
    const QString &fallback = ScreenshotsBrowser::PageFallback;
    // On top of the keys handed to readObject, the checks below require a numeric total, an items
    // array and, in every item, a string id and a string capturedUtc.
    JsonRead<QJsonObject> page = readObject(response, fallback, {QStringLiteral("items"), QStringLiteral("totalCount")});
    if (!page.ok())
        return page;
    bool readable = page.value->value(QLatin1String("totalCount")).isDouble();
    const QJsonValue items = page.value->value(QLatin1String("items"));
    readable = readable && items.isArray();
    // The loop stops at the first bad item; one unreadable item makes the whole page unreadable.
    for (const QJsonValue &item : items.toArray()) {
        const QJsonObject o = item.toObject();
        if (!readable || !item.isObject() || !o.value(QLatin1String("id")).isString() ||
            !o.value(QLatin1String("capturedUtc")).isString()) {
            readable = false;
            break;
        }
    }
    if (!readable)
        return {std::nullopt, ApiError{fallback, response.status, std::nullopt}};
    return page;
}

QString plural(qint64 n, const QString &one, const QString &many)
{
    // The singular form is used only when n is exactly 1, so 0 takes the plural form.
    return QStringLiteral("%1 %2").arg(format::count(n), n == 1 ? one : many);
}
} // namespace

ScreenshotsBrowser::ScreenshotsBrowser(QObject *parent) : QObject(parent) {}

void ScreenshotsBrowser::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // Reloads without resetting the page or range, so a new client keeps the current view.
    reload();
}

void ScreenshotsBrowser::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    // The reset comes before vmIdChanged and the reload, so listeners see an empty state for the
    // new workstation.
    resetForWorkstation();
    Q_EMIT vmIdChanged();
    reload();
}

void ScreenshotsBrowser::resetForWorkstation()
{
    m_page = 1;
    m_total = 0;
    m_items.clear();
    m_days.clear();
    m_error.clear();
    m_from = {};
    m_to = {};
    m_selected.clear();
    // Closing the viewer and dropping any pending open keeps a page move begun on the old
    // workstation from opening a viewer on the new one.
    m_viewer = -1;
    m_open = Open::None;
    Q_EMIT loadingChanged();
    Q_EMIT loadedChanged();
    Q_EMIT rangeChanged();
    Q_EMIT selectionChanged();
    Q_EMIT viewerChanged();
}

int ScreenshotsBrowser::pageCount() const
{
    // Ceiling division with a floor of 1: a total of 0 gives 1 page, and 250 gives 3.
    return std::max<int>(1, int((m_total + PageSize - 1) / PageSize));
}

qint64 ScreenshotsBrowser::daysTotal() const
{
    qint64 sum = 0;
    // The sum of the server's day counts, independent of the page shown.
    for (const auto &day : m_days)
        sum += day.second;
    return sum;
}

QString ScreenshotsBrowser::titleText() const
{
    // With a range applied, the page total already covers the range; without one, the day counts
    // give the overall figure.
    return QStringLiteral("TASK SCREENSHOTS · %1").arg(format::count(rangeApplied() ? m_total : daysTotal()));
}

int ScreenshotsBrowser::utcOffsetMinutes() const
{
    // offsetFromUtc returns seconds. It is taken for the current moment, so the daylight-saving
    // state of today applies to every day requested.
    return m_zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
}

QString ScreenshotsBrowser::pagePath() const
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("page"), QString::number(m_page));
    query.addQueryItem(QStringLiteral("pageSize"), QString::number(PageSize));
    if (rangeApplied()) {
        // The range covers whole local days, from midnight of From to midnight after To in m_zone,
        // sent as UTC; e.g. From = To = day D at UTC+2 gives D−1 22:00 to D 22:00 UTC.
        const QDateTime from(m_from, QTime(0, 0), m_zone);
        const QDateTime to(m_to.addDays(1), QTime(0, 0), m_zone);
        query.addQueryItem(QStringLiteral("fromUtc"),
                           QString::fromLatin1(QUrl::toPercentEncoding(from.toUTC().toString(Qt::ISODateWithMs))));
        query.addQueryItem(QStringLiteral("toUtc"),
                           QString::fromLatin1(QUrl::toPercentEncoding(to.toUTC().toString(Qt::ISODateWithMs))));
    }
    return QStringLiteral("/api/vms/%1/screenshots/page?").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_vmId))) +
           query.toString(QUrl::FullyEncoded);
}

void ScreenshotsBrowser::reload()
{
    // Nothing loads until both a client and a workstation id are set, and in that case the
    // generation is not bumped.
    if (!m_api || m_vmId.isEmpty())
        return;
    // Incrementing first means any load still in flight sees a mismatch and drops its result.
    load(++m_generation);
}

QCoro::Task<> ScreenshotsBrowser::load(quint64 generation)
{
    QPointer<ScreenshotsBrowser> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT loadingChanged();
    const QString vm = QString::fromLatin1(QUrl::toPercentEncoding(m_vmId));
    // Both requests go out together; the spinner stays until both are back.
    auto pageTask = m_api->apiRequest(pagePath());
    auto daysTask = m_api->apiRequest(
        QStringLiteral("/api/vms/%1/screenshots/days?utcOffsetMinutes=%2").arg(vm).arg(utcOffsetMinutes()));
    const ApiResponse pageResponse = co_await std::move(pageTask);
    // Each suspension may outlive the object, so it is checked before members are touched.
    if (!self)
        co_return;
    const ApiResponse daysResponse = co_await std::move(daysTask);
    // A stale generation drops the result and leaves m_loading as the newer load set it.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    const JsonRead<QJsonObject> pageRead = readPage(pageResponse);
    const JsonRead<QJsonArray> daysRead =
        readArray(daysResponse, DaysFallback, {}, {QStringLiteral("date"), QStringLiteral("count")});
    if (!pageRead.ok() || !daysRead.ok()) {
        // Unreadable is never "No screenshots yet": the message stands in place of the list.
        m_error = !pageRead.ok() ? pageRead.error.message : daysRead.error.message;
        m_items.clear();
        m_days.clear();
        m_total = 0;
        Q_EMIT loadingChanged();
        Q_EMIT loadedChanged();
        co_return;
    }
    const QJsonObject &page = *pageRead.value;
    const QJsonArray items = page.value(QLatin1String("items")).toArray();
    m_total = page.value(QLatin1String("totalCount")).toInteger();
    // An empty page past the first, with a nonzero total, means the page number is now beyond the
    // end; e.g. a total of 150 seen on page 3 moves to page 2, and the new load sets m_loading
    // again.
    if (items.isEmpty() && m_total > 0 && m_page > 1) {
        // Screenshots were deleted meanwhile: land on the new last page.
        m_page = pageCount();
        reload();
        co_return;
    }
    m_days.clear();
    for (const QJsonValue &day : *daysRead.value)
        m_days.append({day.toObject().value(QLatin1String("date")).toString().left(10),
                       day.toObject().value(QLatin1String("count")).toInteger()});
    m_items.clear();
    QSet<QString> present;
    for (const QJsonValue &value : items) {
        const QJsonObject o = value.toObject();
        const QString captured = text(o, "capturedUtc");
        // Capture times are shown and grouped in m_zone, so an item's local date may differ from
        // its UTC date.
        const QDateTime local = format::parseServerTime(captured).toTimeZone(m_zone);
        // The title falls back from the task label to the application name, then to "Screenshot".
        QString title = text(o, "taskLabel");
        if (title.isEmpty())
            title = text(o, "applicationName");
        if (title.isEmpty())
            title = QStringLiteral("Screenshot");
        const QString id = text(o, "id");
        present.insert(id);
        m_items.append(QVariantMap{{QStringLiteral("id"), id},
                                   {QStringLiteral("capturedUtc"), captured},
                                   {QStringLiteral("screenshotRef"), text(o, "screenshotRef")},
                                   {QStringLiteral("category"), text(o, "category")},
                                   {QStringLiteral("title"), title},
                                   {QStringLiteral("taskLabel"), text(o, "taskLabel")},
                                   {QStringLiteral("applicationName"), text(o, "applicationName")},
                                   {QStringLiteral("windowTitle"), text(o, "windowTitle")},
                                   {QStringLiteral("url"), text(o, "url")},
                                   {QStringLiteral("dateTimeText"), format::dateTime(local, QLocale(), m_zone)},
                                   {QStringLiteral("localDate"), local.date().toString(Qt::ISODate)}});
    }
    // Selected ids not on the new page are dropped.
    m_selected.intersect(present);
    Q_EMIT loadingChanged();
    // A viewer that crossed a page opens the first or last screenshot of the new one.
    if (m_open != Open::None) {
        // Open::First comes from next() and Open::Last from previous(); an empty page closes the
        // viewer instead.
        m_viewer = m_items.isEmpty() ? -1 : m_open == Open::First ? 0 : int(m_items.size()) - 1;
        m_open = Open::None;
    } else if (m_viewer >= m_items.size()) {
        m_viewer = -1;
    }
    Q_EMIT loadedChanged();
    Q_EMIT selectionChanged();
    Q_EMIT viewerChanged();
}

QVariantList ScreenshotsBrowser::groups() const
{
    QVariantList out;
    QHash<QString, int> groupOf;
    QList<QVariantList> indexes;
    QStringList order;
    // Groups keep the order in which dates first appear on the page, and each entry carries its
    // page index as "index" for openViewer.
    for (int i = 0; i < m_items.size(); ++i) {
        const QString date = m_items[i].toMap().value(QStringLiteral("localDate")).toString();
        if (!groupOf.contains(date)) {
            groupOf.insert(date, int(order.size()));
            order.append(date);
            indexes.append(QVariantList());
        }
        QVariantMap entry = m_items[i].toMap();
        entry.insert(QStringLiteral("index"), i);
        indexes[groupOf[date]].append(entry);
    }
    for (int g = 0; g < order.size(); ++g) {
        const QString &date = order[g];
        const qint64 shown = indexes[g].size();
        qint64 dayCount = shown;
        // The day's full count comes from m_days; a date missing there counts only the items
        // shown.
        for (const auto &day : m_days) {
            if (day.first == date)
                dayCount = day.second;
        }
        QString count = plural(dayCount, QStringLiteral("screenshot"), QStringLiteral("screenshots"));
        // E.g. a day with 240 screenshots, 100 of them on this page, reads "240 screenshots · 100
        // shown".
        if (shown < dayCount)
            count += QStringLiteral(" · %1 shown").arg(format::count(shown));
        out.append(QVariantMap{{QStringLiteral("date"), date},
                               {QStringLiteral("label"), MediaDeletion::longDate(QDate::fromString(date, Qt::ISODate))},
                               {QStringLiteral("countText"), count},
                               {QStringLiteral("items"), indexes[g]}});
    }
    return out;
}

void ScreenshotsBrowser::goToPage(int page)
{
    // Out-of-range pages are clamped, e.g. 0 becomes 1; a reload happens only when the page
    // actually changes.
    page = std::clamp(page, 1, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    reload();
}

void ScreenshotsBrowser::setFrom(const QString &date)
{
    const bool wasApplied = rangeApplied();
    const QDate old = m_from;
    m_from = QDate::fromString(date, Qt::ISODate);
    // A From later than To is pulled back to To, so with both set the range stays applied.
    if (m_from.isValid() && m_to.isValid() && m_from > m_to)
        m_from = m_to;
    Q_EMIT rangeChanged();
    // Changing the applied range returns to page 1.
    if (old != m_from && (wasApplied || rangeApplied())) {
        m_page = 1;
        reload();
    }
}

void ScreenshotsBrowser::setTo(const QString &date)
{
    const bool wasApplied = rangeApplied();
    const QDate old = m_to;
    m_to = QDate::fromString(date, Qt::ISODate);
    // The mirror of setFrom: a To earlier than From is raised to From.
    if (m_from.isValid() && m_to.isValid() && m_to < m_from)
        m_to = m_from;
    Q_EMIT rangeChanged();
    if (old != m_to && (wasApplied || rangeApplied())) {
        m_page = 1;
        reload();
    }
}

void ScreenshotsBrowser::clearRange()
{
    const bool wasApplied = rangeApplied();
    m_from = {};
    m_to = {};
    Q_EMIT rangeChanged();
    // Clearing a half-set range does not reload, since it never filtered the page.
    if (wasApplied) {
        m_page = 1;
        reload();
    }
}

QStringList ScreenshotsBrowser::selectedIds() const
{
    return selectedIdsOn(m_items, m_selected);
}

void ScreenshotsBrowser::setSelected(const QString &id, bool selected)
{
    if (setSelection(m_selected, id, selected))
        Q_EMIT selectionChanged();
}

void ScreenshotsBrowser::setDaySelected(const QString &date, bool selected)
{
    // Only the day's items on the current page change; the signal fires even when nothing changed.
    for (const QVariant &item : std::as_const(m_items)) {
        const QVariantMap map = item.toMap();
        if (map.value(QStringLiteral("localDate")).toString() != date)
            continue;
        if (selected)
            m_selected.insert(map.value(QStringLiteral("id")).toString());
        else
            m_selected.remove(map.value(QStringLiteral("id")).toString());
    }
    Q_EMIT selectionChanged();
}

bool ScreenshotsBrowser::daySelected(const QString &date) const
{
    // True only when the day has at least one item on this page and all of them are selected; a
    // day with no items on the page gives false.
    bool any = false;
    for (const QVariant &item : m_items) {
        const QVariantMap map = item.toMap();
        if (map.value(QStringLiteral("localDate")).toString() != date)
            continue;
        if (!m_selected.contains(map.value(QStringLiteral("id")).toString()))
            return false;
        any = true;
    }
    return any;
}

void ScreenshotsBrowser::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    Q_EMIT selectionChanged();
}

QVariantMap ScreenshotsBrowser::itemAt(int index) const
{
    // Any out-of-range index, including -1 for a closed viewer, gives an empty map.
    return index >= 0 && index < m_items.size() ? m_items[index].toMap() : QVariantMap();
}

void ScreenshotsBrowser::openViewer(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_viewer = index;
    Q_EMIT viewerChanged();
}

void ScreenshotsBrowser::closeViewer()
{
    m_viewer = -1;
    m_open = Open::None;
    Q_EMIT viewerChanged();
}

QVariantMap ScreenshotsBrowser::viewerItem() const
{
    return itemAt(m_viewer);
}

QString ScreenshotsBrowser::viewerCaption() const
{
    const QVariantMap item = viewerItem();
    if (item.isEmpty())
        return {};
    QString caption = item.value(QStringLiteral("dateTimeText")).toString();
    const QString window = item.value(QStringLiteral("windowTitle")).toString();
    if (!window.isEmpty())
        caption += QStringLiteral(" · ") + window;
    // The position counts across pages: viewer index 4 on page 3 is 2*100+4+1 = 205.
    const qint64 position = qint64(m_page - 1) * PageSize + m_viewer + 1;
    return caption + QStringLiteral(" · %1 of %2").arg(format::count(position), format::count(m_total));
}

bool ScreenshotsBrowser::canPrevious() const
{
    // At the first item, previous is possible only when an earlier page exists.
    return m_viewer > 0 || (m_viewer == 0 && m_page > 1);
}

bool ScreenshotsBrowser::canNext() const
{
    // Requires an open viewer; at the last item, it also needs a later page.
    return m_viewer >= 0 && (m_viewer + 1 < m_items.size() || m_page < pageCount());
}

void ScreenshotsBrowser::next()
{
    if (!canNext())
        return;
    if (m_viewer + 1 < m_items.size()) {
        ++m_viewer;
        Q_EMIT viewerChanged();
        return;
    }
    // Past the page's end: note that the first item should open, then load the next page; m_viewer
    // stays as it is until load replaces it.
    m_open = Open::First;
    m_page += 1;
    reload();
}

void ScreenshotsBrowser::previous()
{
    if (!canPrevious())
        return;
    if (m_viewer > 0) {
        --m_viewer;
        Q_EMIT viewerChanged();
        return;
    }
    // At the first item: load the previous page and open its last item.
    m_open = Open::Last;
    m_page -= 1;
    reload();
}

} // namespace korvane::media
