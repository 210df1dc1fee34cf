/*
 * Declares a paged server list of DNS events whose filters are plain string properties sharing one
 * filtersChanged signal. It plugs into ServerListModel through requestPath, readItems, roleData,
 * answered and loadFallback. The summary map and its loading flag are separate state with their
 * own signal, refreshed alongside the page by refresh().
 */
#pragma once

#include "console/net/serverlistmodel.h"
#include "console/workstations/workstationstore.h"

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvane::dnsfilter {

// One page of KorvaneDNS events with its filters, and the 24-hour summary for the same workstation.
// Any filter change returns to page 1 and reloads both.
class DnsEventListModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY filtersChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY filtersChanged)
    Q_PROPERTY(QString result READ result WRITE setResult NOTIFY filtersChanged)
    Q_PROPERTY(QString minSeverity READ minSeverity WRITE setMinSeverity NOTIFY filtersChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filtersChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY filtersChanged)
    Q_PROPERTY(int pageSize READ pageSize CONSTANT)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(bool filtered READ filtered NOTIFY filtersChanged)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool summaryLoading READ summaryLoading NOTIFY summaryChanged)

public:
    // Roles start at FirstCustomRole so they stay clear of the base class's roles, which
    // roleNames() keeps.
    enum EventRole { TimeTextRole = FirstCustomRole, TimeTooltipRole, WhoRole, KindLabelRole, SeverityTagRole,
                     ResultRole, LineRole, ReasonRole, IncidentRole };

    explicit DnsEventListModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &value);
    QString kind() const { return m_kind; }
    void setKind(const QString &value);
    QString result() const { return m_result; }
    void setResult(const QString &value);
    QString minSeverity() const { return m_minSeverity; }
    void setMinSeverity(const QString &value);
    QString query() const { return m_query; }
    // Applied when the user presses Enter; the text is trimmed.
    void setQuery(const QString &value);
    int page() const { return m_page; }
    void setPage(int page);
    // Fixed at 50 and sent with every page request.
    int pageSize() const { return 50; }
    int totalCount() const { return m_totalCount; }
    bool filtered() const;
    QVariantMap summary() const { return m_summary; }
    bool summaryLoading() const { return m_summaryLoading; }

    // Loads the page and the summary.
    Q_INVOKABLE void refresh();

    QHash<int, QByteArray> roleNames() const override;

    static QString kindLabel(const QString &kind);
    // "Ana Lima — WS-ENG-01", "— 1a2b3c4d" for a workstation the console does not know.
    QString whoText(const QJsonObject &event) const;

Q_SIGNALS:
    void storeChanged();
    void filtersChanged();
    void totalCountChanged();
    void summaryChanged();

protected:
    QString requestPath() const override;
    QString loadFallback() const override;
    JsonRead<QJsonArray> readItems(const ApiResponse &response) const override;
    QVariant roleData(const QJsonObject &item, int role) const override;
    void answered(const ApiResponse &response) override;

private:
    void filterChanged();
    QCoro::Task<> loadSummary(quint64 generation);

    // Guarded, so a destroyed store reads as null and whoText falls back to the id prefix.
    QPointer<WorkstationStore> m_store;
    // An empty string means that filter is off and is left out of the request.
    QString m_vmId, m_kind, m_result, m_minSeverity, m_query;
    // 1-based; setPage rejects values below 1, and any filter change sets it back to 1.
    int m_page = 1;
    int m_totalCount = 0;
    QVariantMap m_summary;
    bool m_summaryLoading = false;
    // Incremented by each refresh; a summary answer carrying a different generation is ignored.
    quint64 m_summaryGeneration = 0;
};

} // namespace korvane::dnsfilter
