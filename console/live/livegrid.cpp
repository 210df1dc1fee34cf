#include "console/live/livegrid.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane::live {

QStringList orderConnectedFirst(const QList<GridEntry> &entries)
{
    QStringList connected;
    QStringList rest;
    for (const GridEntry &entry : entries)
        (entry.connected ? connected : rest).append(entry.id);
    return connected + rest;
}

GridPage gridPage(const QStringList &ordered, int pageSize, int page, bool equalGrid)
{
    GridPage result;
    const int count = int(ordered.size());
    const int size = qMax(1, pageSize);
    result.pageCount = qMax(1, (count + size - 1) / size);
    result.page = qBound(0, page, result.pageCount - 1);
    const int first = result.page * size;
    result.ids = ordered.mid(first, size);
    result.pagerShown = count > size;
    result.pagerText =
        QStringLiteral("%1–%2 of %3").arg(count == 0 ? 0 : first + 1).arg(qMin(first + size, count)).arg(count);
    if (size == 5 && !equalGrid && result.ids.size() == 5)
        result.layout = QStringLiteral("featured");
    else if (size == 1)
        result.layout = QStringLiteral("single");
    else
        result.layout = QStringLiteral("columns");
    return result;
}

QStringList parseOpenTabs(const QString &saved)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(saved.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList ids;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return {}; // not the list we wrote
        if (!ids.contains(value.toString()))
            ids.append(value.toString());
    }
    return ids;
}

QString serialiseOpenTabs(const QStringList &ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

} // namespace korvane::live
