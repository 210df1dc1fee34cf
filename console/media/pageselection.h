#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace korvane::media {

// A media browser's selection is a set of ids of items on the page on show.

/// The selected ids in the page's order.
inline QStringList selectedIdsOn(const QVariantList &items, const QSet<QString> &selected)
{
    QStringList ids;
    for (const QVariant &item : items) {
        const QString id = item.toMap().value(QStringLiteral("id")).toString();
        if (selected.contains(id))
            ids.append(id);
    }
    return ids;
}

/// Selects or unselects one id; false when that changes nothing.
inline bool setSelection(QSet<QString> &selected, const QString &id, bool on)
{
    if (on == selected.contains(id))
        return false;
    if (on)
        selected.insert(id);
    else
        selected.remove(id);
    return true;
}

} // namespace korvane::media
