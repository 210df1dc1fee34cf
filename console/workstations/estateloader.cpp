#include "console/workstations/estateloader.h"

#include "console/net/apiclient.h"
#include "console/net/jsonreader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane::workstations {

PagePlan planPages(const QJsonObject &firstPage)
{
    PagePlan plan;
    const qint64 size = firstPage.value(QStringLiteral("pageSize")).toInteger();
    plan.pageSize = size > 0 ? int(std::min<qint64>(size, 1 << 20)) : EstatePageSize;
    const qint64 total = std::max<qint64>(0, firstPage.value(QStringLiteral("totalCount")).toInteger());
    plan.pageCount = int(std::min<qint64>((total + plan.pageSize - 1) / plan.pageSize, 1 << 24));
    return plan;
}

namespace {

QString pagePath(int page, int pageSize)
{
    return QStringLiteral("/api/vms?page=%1&pageSize=%2").arg(page).arg(pageSize);
}

/// A list page: an object whose `items` is a list of records that each carry an `id`, and whose
/// `totalCount` is a number. Anything else is an error, so an unreadable answer never reads as an empty
/// estate.
JsonRead<QJsonObject> readPage(const ApiResponse &response)
{
    JsonRead<QJsonObject> page = readObject(response, EstateLoadFallback, {QStringLiteral("items"), QStringLiteral("totalCount")});
    if (!page.ok())
        return page;
    const QJsonValue items = page.value->value(QStringLiteral("items"));
    bool readable = items.isArray() && page.value->value(QStringLiteral("totalCount")).isDouble();
    if (readable) {
        for (const QJsonValue &item : items.toArray()) {
            const QJsonValue id = item.toObject().value(QStringLiteral("id"));
            if (!item.isObject() || !(id.isString() || id.isDouble())) {
                readable = false;
                break;
            }
        }
    }
    if (!readable)
        return {std::nullopt, ApiError{EstateLoadFallback, response.status, std::nullopt}};
    return page;
}

/// Appends a page's records; false when the page had none.
bool appendPage(const QJsonObject &page, QList<WorkstationRecord> &records)
{
    const QJsonArray items = page.value(QStringLiteral("items")).toArray();
    for (const QJsonValue &item : items)
        records.append(recordFromServer(item.toObject()));
    return !items.isEmpty();
}

} // namespace

QCoro::Task<EstateLoad> loadEstate(QPointer<ApiClient> api)
{
    EstateLoad result;
    if (!api) {
        result.dropped = true;
        co_return result;
    }
    const ApiResponse first = co_await api->apiRequest(pagePath(1, EstatePageSize));
    if (!api) {
        result.dropped = true;
        co_return result;
    }
    const JsonRead<QJsonObject> read = readPage(first);
    if (!read.ok()) {
        result.error = read.error;
        co_return result;
    }
    const QJsonObject &firstPage = *read.value;
    const PagePlan plan = planPages(firstPage);
    // One allocation for the whole estate: growing page by page would copy every record read so far
    // at each page. The figure comes from the server, so it is only a hint with a ceiling.
    result.records.reserve(qsizetype(std::min<qint64>(qint64(plan.pageCount) * plan.pageSize, 250000)));
    bool more = appendPage(firstPage, result.records);
    for (int page = 2; more && page <= plan.pageCount; ++page) {
        const ApiResponse answer = co_await api->apiRequest(pagePath(page, plan.pageSize));
        if (!api) {
            result.dropped = true;
            co_return result;
        }
        const JsonRead<QJsonObject> next = readPage(answer);
        if (!next.ok()) {
            result.error = next.error;
            result.records.clear();
            co_return result;
        }
        more = appendPage(*next.value, result.records);
    }
    co_return result;
}

} // namespace korvane::workstations
