#pragma once

#include "console/security/pagedlistmodel.h"

#include <QtQml/qqmlregistration.h>

namespace korvane::security {

/// One workstation's activity samples from GET /api/activity, 25 a page, optionally of one category.
/// Changing the workstation or the category returns to page 1.
class ActivityModel : public korvane::security::PagedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY rangeChanged)

public:
    static constexpr int PageSize = 25;
    static inline const QString Fallback = QStringLiteral("Failed to load activity.");

    enum Role {
        TimeRole = FirstCustomRole,
        ApplicationRole,
        WindowOrUrlRole,
        IsLinkRole,
        TaskRole,
        CategoryRole,
        DurationRole,
        ScreenshotRefRole,
        ScreenshotTitleRole,
    };

    explicit ActivityModel(QObject *parent = nullptr);

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QString category() const { return m_category; }
    /// "" for every category.
    void setCategory(const QString &category);
    /// "{first}–{last} of {totalCount}" when there is more than one page; empty otherwise.
    QString rangeText() const;

    QString requestPath() const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void filterPropertiesChanged();
    void rangeChanged();

protected:
    QString loadFallback() const override { return Fallback; }
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    QString m_vmId;
    QString m_category;
};

/// True for an address the console may open in the system browser: http or https with a host.
bool isWebLink(const QString &url);

} // namespace korvane::security
