/*
 * Keeps the page number, page size and server total for a ServerListModel. Each change of page,
 * size or filter invalidates the held rows and reloads them. Each answer refreshes the total from
 * its totalCount field.
 */
#include "console/security/pagedlistmodel.h"

#include <QJsonDocument>

namespace korvane::security {

PagedListModel::PagedListModel(int pageSize, QObject *parent) : ServerListModel(parent), m_pageSize(pageSize) {}

void PagedListModel::setPage(int page)
{
    page = std::max(1, page);
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
    invalidate();
    reload();
}

void PagedListModel::setPageSize(int size)
{
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    // A new size goes back to page 1, because the old page number can lie past the new page count.
    m_page = 1;
    Q_EMIT pageChanged();
    Q_EMIT totalChanged();
    invalidate();
    reload();
}

int PagedListModel::pageCount() const
{
    // This is ceiling division with a floor of one. For example, 45 items at 20 per page give (45
    // + 19) / 20 = 3, and a total of 0 still gives 1 page.
    return int(std::max<qint64>(1, (m_total + m_pageSize - 1) / m_pageSize));
}

void PagedListModel::filterChanged()
{
    if (m_page != 1) {
        m_page = 1;
        Q_EMIT pageChanged();
    }
    invalidate();
    reload();
}

JsonRead<QJsonArray> PagedListModel::readItems(const ApiResponse &response) const
{
    return readArray(response, loadFallback(), QStringLiteral("items"), {QStringLiteral("id")});
}

void PagedListModel::answered(const ApiResponse &response)
{
    // Without a totalCount in the answer, the number of rows now held is used. A negative total is
    // clamped to 0 below.
    const qint64 total =
        QJsonDocument::fromJson(response.body).object().value(QLatin1String("totalCount")).toInteger(count());
    if (total == m_total)
        return;
    m_total = std::max<qint64>(0, total);
    Q_EMIT totalChanged();
}

} // namespace korvane::security
