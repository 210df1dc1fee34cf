#include "console/workstations/estateloader.h"

#include "console/net/apiclient.h"
#include "console/net/errorbody.h"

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

ApiError errorOf(const ApiResponse &response)
{
    if (!response.reached())
        return {EstateLoadFallback, 0, std::nullopt};
    return toApiError(response, EstateLoadFallback);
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
    if (!first.ok()) {
        result.error = errorOf(first);
        co_return result;
    }
    const QJsonObject firstPage = QJsonDocument::fromJson(first.body).object();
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
        if (!answer.ok()) {
            result.error = errorOf(answer);
            result.records.clear();
            co_return result;
        }
        more = appendPage(QJsonDocument::fromJson(answer.body).object(), result.records);
    }
    co_return result;
}

} // namespace korvane::workstations
