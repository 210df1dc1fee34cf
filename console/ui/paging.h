#pragma once

#include <QList>
#include <QLocale>
#include <QString>

/// The page navigator's rules as pure functions. Pages are numbered from 1.
namespace korvane::paging {

/// Stands for a "…" gap in the list of page buttons.
inline constexpr int Gap = 0;

/// How many pages `total` items fill at `pageSize` a page; at least 1.
int pageCount(qint64 total, int pageSize);

/// The page buttons to show, in order, with `Gap` for each run of pages left out. Up to 7 pages all
/// show; beyond that the first and last pages, the current page and its neighbours, pages 2 to 4 while
/// the current page is 3 or less, and the three pages before the last once the current page is within
/// two of the end. `current` is clamped into range; no pages give no buttons.
QList<int> pageButtons(int current, int pages);

/// "{first}–{last} of {total} {noun} · page {page} of {pages}", counts with the locale's grouping.
QString summary(int page, int pageSize, qint64 total, const QString &noun, const QLocale &locale = QLocale());

} // namespace korvane::paging
