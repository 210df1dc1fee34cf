/*
 * Exposes the paging rules to QML. Totals arrive as doubles and are made into sane counts by
 * totalOf, the default locale is used, and the button list is copied into a variant list.
 */
#include "console/ui/pagingsingleton.h"

#include "console/ui/paging.h"

#include <cmath>

namespace korvane {

namespace {

/// QML numbers arrive as doubles; anything that is not a sensible count is none.
qint64 totalOf(double total)
{
    // NaN, infinity, zero and negative values count as 0. The cap of 1e15 keeps the cast into
    // qint64 defined, and fractions are truncated, so 12.9 gives 12.
    return std::isfinite(total) && total > 0 ? qint64(std::min(total, 1e15)) : 0;
}

} // namespace

PagingSingleton::PagingSingleton(QObject *parent) : QObject(parent) {}

int PagingSingleton::gap() const
{
    return paging::Gap;
}

int PagingSingleton::pageCount(double total, int pageSize) const
{
    return paging::pageCount(totalOf(total), pageSize);
}

QVariantList PagingSingleton::buttons(int current, int pages) const
{
    QVariantList buttons;
    for (int page : paging::pageButtons(current, pages))
        buttons.append(page);
    return buttons;
}

QString PagingSingleton::summary(int page, int pageSize, double total, const QString &noun) const
{
    return paging::summary(page, pageSize, totalOf(total), noun);
}

} // namespace korvane
