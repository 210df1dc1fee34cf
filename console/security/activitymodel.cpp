/*
 * Serves one workstation's activity samples as a paged list model. It builds the request path from
 * the workstation, an optional category and the current page, maps each sample's JSON object to
 * display roles with placeholders for missing text, and exposes a range caption. Changing a filter
 * asks the base model to load again, but only once a workstation is set.
 */
#include "console/security/activitymodel.h"

#include "console/security/violationrules.h"
#include "console/ui/formats.h"

#include <QUrl>

namespace korvane::security {

namespace {
// A missing key or a non-string value gives an empty text, so the callers show their placeholder.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
} // namespace

bool isWebLink(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !parsed.host().isEmpty();
}

// rangeText depends on the page, the total and the row count, so every signal that can change one
// of them re-emits rangeChanged.
ActivityModel::ActivityModel(QObject *parent) : PagedListModel(PageSize, parent)
{
    connect(this, &PagedListModel::pageChanged, this, &ActivityModel::rangeChanged);
    connect(this, &PagedListModel::totalChanged, this, &ActivityModel::rangeChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ActivityModel::rangeChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ActivityModel::rangeChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ActivityModel::rangeChanged);
}

void ActivityModel::setVmId(const QString &id)
{
    if (id == m_vmId)
        return;
    m_vmId = id;
    Q_EMIT filterPropertiesChanged();
    // With no workstation there is nothing to query, so no load is triggered.
    if (!m_vmId.isEmpty())
        filterChanged();
}

void ActivityModel::setCategory(const QString &category)
{
    if (category == m_category)
        return;
    m_category = category;
    Q_EMIT filterPropertiesChanged();
    // A category change without a workstation waits until setVmId triggers the load.
    if (!m_vmId.isEmpty())
        filterChanged();
}

// Example: a total of 60 with page size 25 on page 3 with 10 rows gives first 51 and last 60. A
// total of 25 or less gives no text.
QString ActivityModel::rangeText() const
{
    if (totalCount() <= pageSize())
        return {};
    const qint64 first = qint64(page() - 1) * pageSize() + 1;
    const qint64 last = std::min<qint64>(first + rowCount() - 1, totalCount());
    return QStringLiteral("%1–%2 of %3").arg(format::count(first), format::count(last), format::count(totalCount()));
}

// Both values are percent-encoded so that characters such as & or spaces cannot break the query.
// An empty category leaves the parameter out, which asks for every category.
QString ActivityModel::requestPath() const
{
    QString path = QStringLiteral("/api/activity?vmId=") + QString::fromLatin1(QUrl::toPercentEncoding(m_vmId));
    if (!m_category.isEmpty())
        path += QStringLiteral("&category=") + QString::fromLatin1(QUrl::toPercentEncoding(m_category));
    return path + QStringLiteral("&page=%1&pageSize=%2").arg(page()).arg(pageSize());
}

QHash<int, QByteArray> ActivityModel::roleNames() const
{
    QHash<int, QByteArray> names = PagedListModel::roleNames();
    names.insert({
        {TimeRole, "time"},
        {ApplicationRole, "application"},
        {WindowOrUrlRole, "windowOrUrl"},
        {IsLinkRole, "isLink"},
        {TaskRole, "task"},
        {CategoryRole, "category"},
        {DurationRole, "duration"},
        {ScreenshotRefRole, "screenshotRef"},
        {ScreenshotTitleRole, "screenshotTitle"},
    });
    return names;
}

QVariant ActivityModel::roleData(const QJsonObject &s, int role) const
{
    switch (role) {
    case TimeRole:
        return localDateTime(text(s, "capturedUtc"));
    case ApplicationRole:
        return text(s, "applicationName").isEmpty() ? QStringLiteral("—") : text(s, "applicationName");
    // A URL takes precedence over the window title; the dash appears only when both are empty.
    case WindowOrUrlRole: {
        if (const QString url = text(s, "url"); !url.isEmpty())
            return url;
        const QString title = text(s, "windowTitle");
        return title.isEmpty() ? QStringLiteral("—") : title;
    }
    case IsLinkRole:
        return isWebLink(text(s, "url"));
    case TaskRole:
        return text(s, "taskLabel").isEmpty() ? QStringLiteral("—") : text(s, "taskLabel");
    case CategoryRole:
        return text(s, "category").isEmpty() ? QStringLiteral("Unknown") : text(s, "category");
    case DurationRole:
        return format::duration(format::numberOf(s.value(QLatin1String("durationSeconds")).toVariant()));
    case ScreenshotRefRole:
        return text(s, "screenshotRef");
    // Falls back from the task to the application, and then to a fixed title.
    case ScreenshotTitleRole: {
        if (const QString task = text(s, "taskLabel"); !task.isEmpty())
            return task;
        if (const QString app = text(s, "applicationName"); !app.isEmpty())
            return app;
        return QStringLiteral("Task screenshot");
    }
    default:
        // Roles that are not handled here are passed to the base model.
        return PagedListModel::roleData(s, role);
    }
}

} // namespace korvane::security
