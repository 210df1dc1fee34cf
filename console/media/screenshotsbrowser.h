/*
 * Declares the QML-facing browser of one workstation's screenshots. Its properties read cached
 * state that load() refreshes, and its invokable methods change the page, the range, the selection
 * or the viewer. Each notify signal covers one group: loadedChanged the page content and counts,
 * loadingChanged the spinner and the error, rangeChanged the date bounds, selectionChanged the
 * ids, and viewerChanged the viewer's index, item, caption and navigation flags. The counts are
 * qint64 inside and are exposed to QML as doubles.
 */
#pragma once

#include "console/net/apiclient.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::media {

/// One employee's screenshots: the page (grouped by local day), the day counts, the date range, the
/// selection and the full-size viewer. Choosing another workstation starts everything afresh.
class ScreenshotsBrowser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY loadingChanged)
    Q_PROPERTY(int page READ page NOTIFY loadedChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY loadedChanged)
    Q_PROPERTY(double totalCount READ totalCountValue NOTIFY loadedChanged)
    Q_PROPERTY(double daysTotal READ daysTotalValue NOTIFY loadedChanged)
    Q_PROPERTY(QString titleText READ titleText NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY loadedChanged)
    Q_PROPERTY(QString fromDate READ fromDate NOTIFY rangeChanged)
    Q_PROPERTY(QString toDate READ toDate NOTIFY rangeChanged)
    Q_PROPERTY(bool rangeApplied READ rangeApplied NOTIFY rangeChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int viewerIndex READ viewerIndex NOTIFY viewerChanged)
    Q_PROPERTY(QVariantMap viewerItem READ viewerItem NOTIFY viewerChanged)
    Q_PROPERTY(QString viewerCaption READ viewerCaption NOTIFY viewerChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY viewerChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY viewerChanged)

public:
    // Items per page; it is sent as pageSize and used by pageCount and by the viewer caption's
    // position.
    static constexpr int PageSize = 100;
    // The fallback message passed to the page reader when the page response cannot be read.
    static inline const QString PageFallback = QStringLiteral("Failed to load screenshots.");
    static inline const QString DaysFallback = QStringLiteral("Failed to load screenshot days.");

    explicit ScreenshotsBrowser(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    // Not a property and emits nothing. Item dates, range bounds and the days offset all use it,
    // so it should be set before the first load.
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    int page() const { return m_page; }
    int pageCount() const;
    qint64 totalCount() const { return m_total; }
    // QML-facing double copies of the qint64 counts.
    double totalCountValue() const { return double(m_total); }
    double daysTotalValue() const { return double(daysTotal()); }
    qint64 daysTotal() const;
    QString titleText() const;
    QVariantList items() const { return m_items; }
    QVariantList groups() const;
    // Empty for an unset or unparseable date.
    QString fromDate() const { return m_from.isValid() ? m_from.toString(Qt::ISODate) : QString(); }
    QString toDate() const { return m_to.isValid() ? m_to.toString(Qt::ISODate) : QString(); }
    // Both ends must be valid; the setters keep From at most To, so a half-set range never
    // filters.
    bool rangeApplied() const { return m_from.isValid() && m_to.isValid() && m_from <= m_to; }
    QStringList selectedIds() const;
    int viewerIndex() const { return m_viewer; }
    QVariantMap viewerItem() const;
    QString viewerCaption() const;
    bool canPrevious() const;
    bool canNext() const;

    /// The local time zone's offset from UTC in minutes, east positive, as the days call sends it.
    int utcOffsetMinutes() const;
    /// The page's query: page, size and, with an applied range, its UTC bounds.
    QString pagePath() const;

    // Does nothing without a client and a workstation id.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void goToPage(int page);
    /// "yyyy-MM-dd" or empty. From stays at most To and To at least From.
    Q_INVOKABLE void setFrom(const QString &date);
    Q_INVOKABLE void setTo(const QString &date);
    Q_INVOKABLE void clearRange();
    Q_INVOKABLE void setSelected(const QString &id, bool selected);
    Q_INVOKABLE void setDaySelected(const QString &date, bool selected);
    Q_INVOKABLE bool daySelected(const QString &date) const;
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void openViewer(int index);
    Q_INVOKABLE void closeViewer();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void loadingChanged();
    /// The page's content changed; views rebuild their delegates, so it is sent only when it did.
    void loadedChanged();
    void rangeChanged();
    void selectionChanged();
    void viewerChanged();

private:
    // Which item next() or previous() should open once the neighbouring page has loaded.
    enum class Open { None, First, Last };
    QCoro::Task<> load(quint64 generation);
    void resetForWorkstation();
    QVariantMap itemAt(int index) const;

    QPointer<ApiClient> m_api;
    QString m_vmId;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    // Bumped by each reload(); a finishing load keeps its result only if its number is still the
    // current one.
    quint64 m_generation = 0;
    bool m_loading = false;
    QString m_error;
    int m_page = 1;
    // The server's total for the applied range, or for all time, not only for this page.
    qint64 m_total = 0;
    QVariantList m_items;
    // Pairs of local date (yyyy-MM-dd) and count, in the server's order.
    QList<QPair<QString, qint64>> m_days;
    QDate m_from;
    QDate m_to;
    // Ids of selected screenshots, pruned after each load to those on the current page.
    QSet<QString> m_selected;
    // An index into m_items, or -1 when the viewer is closed.
    int m_viewer = -1;
    Open m_open = Open::None;
};

} // namespace korvane::media
