/*
 * Pure rules for a page navigator: how many pages a total fills, which page buttons to show with
 * gaps between them, and the summary line. No state is kept between calls.
 */
#include "console/ui/paging.h"

#include <algorithm>
#include <limits>

namespace korvane::paging {

namespace {
constexpr int AllPagesUpTo = 7;
} // namespace

int pageCount(qint64 total, int pageSize)
{
    if (total <= 0 || pageSize <= 0)
        return 1;
    // Ceiling division: 45 items at 20 a page fill 3 pages. The result is capped at the int
    // maximum.
    const qint64 pages = (total + pageSize - 1) / pageSize;
    return int(std::min<qint64>(pages, std::numeric_limits<int>::max()));
}

QList<int> pageButtons(int current, int pages)
{
    QList<int> buttons;
    if (pages <= 0)
        return buttons;
    if (pages <= AllPagesUpTo) {
        for (int page = 1; page <= pages; ++page)
            buttons.append(page);
        return buttons;
    }

    current = std::clamp(current, 1, pages);
    // The candidates may repeat or fall outside 1..pages; they are sorted, made unique and
    // filtered below. For page 5 of 10 the candidates {1, 10, 4, 5, 6} give 1, Gap, 4, 5, 6, Gap,
    // 10.
    QList<int> shown = {1, pages, current - 1, current, current + 1};
    if (current <= 3)
        shown << 2 << 3 << 4;
    if (current >= pages - 2)
        shown << pages - 3 << pages - 2 << pages - 1;
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());

    int previous = 0;
    for (int page : shown) {
        if (page < 1 || page > pages)
            continue;
        // A gap goes only between pages that are not adjacent; a previous of 0 means this is the
        // first button.
        if (previous != 0 && page > previous + 1)
            buttons.append(Gap);
        buttons.append(page);
        previous = page;
    }
    return buttons;
}

QString summary(int page, int pageSize, qint64 total, const QString &noun, const QLocale &locale)
{
    total = std::max<qint64>(total, 0);
    const int pages = pageCount(total, pageSize);
    page = std::clamp(page, 1, pages);
    // Without a page size everything is on the one page.
    const qint64 size = pageSize > 0 ? pageSize : std::max<qint64>(total, 1);
    // An empty total reads "0–0". Page 3 at 20 a page of 45 gives first 41 and last min(60, 45) =
    // 45.
    const qint64 first = total == 0 ? 0 : (page - 1) * size + 1;
    const qint64 last = std::min(page * size, total);
    return QStringLiteral("%1–%2 of %3 %4 · page %5 of %6")
        .arg(locale.toString(first), locale.toString(last), locale.toString(total), noun,
             locale.toString(page), locale.toString(pages));
}

} // namespace korvane::paging
