#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The Live Monitoring section's rules for ordering, paging and tabs, kept apart from the view.
namespace korvane::live {

struct GridEntry {
    QString id;
    bool connected = false;
};

/// Connected workstations first; each group keeps the store's order.
QStringList orderConnectedFirst(const QList<GridEntry> &entries);

struct GridPage {
    int page = 0;      // clamped to the last page
    int pageCount = 1; // at least 1
    QStringList ids;   // the workstations shown
    bool pagerShown = false;
    QString pagerText; // "{first}–{last} of {count}"
    /// "featured" (two large, three ordinary), "single" (one large tile) or "columns".
    QString layout;
};

GridPage gridPage(const QStringList &ordered, int pageSize, int page, bool equalGrid);

/// The saved tab list: a JSON array of id strings; anything unreadable is an empty list.
QStringList parseOpenTabs(const QString &saved);
QString serialiseOpenTabs(const QStringList &ids);

} // namespace korvane::live
