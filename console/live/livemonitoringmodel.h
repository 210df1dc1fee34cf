#pragma once

#include "console/core/localsettings.h"
#include "console/live/livegrid.h"
#include "console/live/livetilemodel.h"
#include "console/workstations/workstationstore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace korvane::live {

/// The Live Monitoring section's state: the store's workstations with the connected ones first, the
/// grid's page, size and layout, and the open tabs (saved in the local settings). It reads the store,
/// never copies its records.
class LiveMonitoringModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(korvane::LocalSettings *settings READ settings WRITE setSettings NOTIFY storeChanged)
    /// "grid" or "tabs".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool equalGrid READ equalGrid WRITE setEqualGrid NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageChanged)
    Q_PROPERTY(QStringList pageIds READ pageIds NOTIFY pageChanged)
    /// The page split for the layout: the large top row (featured layout only) and the rest.
    Q_PROPERTY(QStringList featuredIds READ featuredIds NOTIFY pageChanged)
    Q_PROPERTY(QStringList gridIds READ gridIds NOTIFY pageChanged)
    /// The page's tiles keyed by workstation id, with their places in the layout.
    Q_PROPERTY(QAbstractItemModel *tiles READ tiles CONSTANT)
    /// How many tile columns fit the view (set by the view); the "columns" layout uses at most that many.
    Q_PROPERTY(int fittingColumns READ fittingColumns WRITE setFittingColumns NOTIFY pageChanged)
    /// The grid's column count for the current layout.
    Q_PROPERTY(int tileColumns READ tileColumns NOTIFY pageChanged)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY pageChanged)
    Q_PROPERTY(QString pagerText READ pagerText NOTIFY pageChanged)
    Q_PROPERTY(QString layout READ layout NOTIFY pageChanged)
    Q_PROPERTY(int workstationCount READ workstationCount NOTIFY pageChanged)
    Q_PROPERTY(QStringList openTabs READ openTabs NOTIFY tabsChanged)
    Q_PROPERTY(QString activeTab READ activeTab NOTIFY tabsChanged)
    /// The workstations not open as tabs, in section order.
    Q_PROPERTY(QStringList closedIds READ closedIds NOTIFY tabsChanged)

public:
    explicit LiveMonitoringModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    LocalSettings *settings() const { return m_settings; }
    void setSettings(LocalSettings *settings);

    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    int page() const { return m_view.page; }
    bool equalGrid() const { return m_equalGrid; }
    void setEqualGrid(bool on);
    int pageCount() const { return m_view.pageCount; }
    QStringList pageIds() const { return m_view.ids; }
    QStringList featuredIds() const { return m_view.layout == QLatin1String("featured") ? m_view.ids.mid(0, 2) : QStringList(); }
    QStringList gridIds() const { return m_view.layout == QLatin1String("featured") ? m_view.ids.mid(2) : m_view.ids; }
    QAbstractItemModel *tiles() { return &m_tiles; }
    LiveTileModel &tileModel() { return m_tiles; }
    int fittingColumns() const { return m_fittingColumns; }
    void setFittingColumns(int columns);
    int tileColumns() const { return m_tiles.columns(); }
    bool pagerShown() const { return m_view.pagerShown; }
    QString pagerText() const { return m_view.pagerText; }
    QString layout() const { return m_view.layout; }
    int workstationCount() const { return int(m_ordered.size()); }
    QStringList openTabs() const { return m_tabs; }
    QString activeTab() const { return m_activeTab; }
    QStringList closedIds() const;

    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void openTab(const QString &id);
    Q_INVOKABLE void closeTab(const QString &id);
    Q_INVOKABLE void activateTab(const QString &id);

Q_SIGNALS:
    void storeChanged();
    void modeChanged();
    void pageChanged();
    void tabsChanged();

private:
    void reorder();
    void repage(int page);
    void loadTabs();
    void saveTabs();

    QPointer<WorkstationStore> m_store;
    QPointer<LocalSettings> m_settings;
    QString m_mode = QStringLiteral("grid");
    int m_pageSize = 5;
    int m_requestedPage = 0;
    bool m_equalGrid = false;
    QStringList m_ordered;
    GridPage m_view = gridPage({}, 5, 0, false);
    QStringList m_tabs;
    QString m_activeTab;
    bool m_tabsLoaded = false;
    QTimer m_reorder; // coalesces a burst of store changes into one reordering
    LiveTileModel m_tiles;
    int m_fittingColumns = 4;
};

} // namespace korvane::live
