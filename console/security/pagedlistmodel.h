#pragma once

#include "console/net/serverlistmodel.h"

#include <QtQml/qqmlregistration.h>

namespace korvane::security {

/// A server list read a page at a time from `{items, totalCount}` answers.
class PagedListModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A paged list is made by its section")
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageChanged)
    Q_PROPERTY(double totalCount READ totalCountValue NOTIFY totalChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY totalChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY totalChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY totalChanged)

public:
    explicit PagedListModel(int pageSize, QObject *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    qint64 totalCount() const { return m_total; }
    double totalCountValue() const { return double(m_total); }
    /// The total divided by the page size, rounded up, at least 1.
    int pageCount() const;
    bool hasPrevious() const { return m_page > 1; }
    bool hasNext() const { return m_page < pageCount(); }

    Q_INVOKABLE void previousPage() { setPage(m_page - 1); }
    Q_INVOKABLE void nextPage() { setPage(m_page + 1); }

Q_SIGNALS:
    void pageChanged();
    void totalChanged();

protected:
    JsonRead<QJsonArray> readItems(const ApiResponse &response) const override;
    void answered(const ApiResponse &response) override;
    /// A filter changed: back to page 1 and a new load.
    void filterChanged();

private:
    int m_page = 1;
    int m_pageSize;
    qint64 m_total = 0;
};

} // namespace korvane::security
