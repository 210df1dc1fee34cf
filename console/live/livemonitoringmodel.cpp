#include "console/live/livemonitoringmodel.h"

namespace korvane::live {

LiveMonitoringModel::LiveMonitoringModel(QObject *parent) : QObject(parent)
{
    m_reorder.setSingleShot(true);
    m_reorder.setInterval(0);
    connect(&m_reorder, &QTimer::timeout, this, &LiveMonitoringModel::reorder);
}

void LiveMonitoringModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (store) {
        const auto later = [this] { m_reorder.start(); };
        connect(store, &QAbstractItemModel::modelReset, this, later);
        connect(store, &QAbstractItemModel::rowsInserted, this, later);
        connect(store, &QAbstractItemModel::rowsRemoved, this, later);
        connect(store, &QAbstractItemModel::rowsMoved, this, later);
        connect(store, &QAbstractItemModel::dataChanged, this, later);
    }
    reorder();
    Q_EMIT storeChanged();
}

void LiveMonitoringModel::setSettings(LocalSettings *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    m_tabsLoaded = false;
    if (m_mode == QLatin1String("tabs"))
        loadTabs();
    Q_EMIT storeChanged();
}

void LiveMonitoringModel::reorder()
{
    QList<GridEntry> entries;
    if (m_store) {
        const int count = m_store->count();
        entries.reserve(count);
        for (int row = 0; row < count; ++row) {
            const auto record = m_store->recordAt(row);
            entries.append({record->id, record->status == workstations::WorkstationStatus::Connected});
        }
    }
    const QStringList ordered = orderConnectedFirst(entries);
    if (ordered == m_ordered && m_view.ids == gridPage(ordered, m_pageSize, m_requestedPage, m_equalGrid).ids)
        return;
    m_ordered = ordered;
    repage(m_requestedPage);
    if (m_tabsLoaded) {
        // A workstation that has gone leaves its tab.
        const QStringList kept = [this] {
            QStringList ids;
            for (const QString &id : std::as_const(m_tabs)) {
                if (m_ordered.contains(id))
                    ids << id;
            }
            return ids;
        }();
        if (kept != m_tabs && m_store && m_store->loaded()) {
            m_tabs = kept;
            if (!m_tabs.contains(m_activeTab))
                m_activeTab = m_tabs.value(0);
            saveTabs();
        }
        Q_EMIT tabsChanged();
    }
}

void LiveMonitoringModel::repage(int page)
{
    m_requestedPage = page;
    m_view = gridPage(m_ordered, m_pageSize, page, m_equalGrid);
    m_requestedPage = m_view.page;
    m_tiles.apply(m_view.ids, m_view.layout, qMin<int>(m_fittingColumns, qMax<int>(1, int(m_view.ids.size()))));
    Q_EMIT pageChanged();
}

void LiveMonitoringModel::setFittingColumns(int columns)
{
    columns = qMax(1, columns);
    if (m_fittingColumns == columns)
        return;
    m_fittingColumns = columns;
    repage(m_view.page);
}

void LiveMonitoringModel::setMode(const QString &mode)
{
    if (m_mode == mode || (mode != QLatin1String("grid") && mode != QLatin1String("tabs")))
        return;
    m_mode = mode;
    if (mode == QLatin1String("tabs") && !m_tabsLoaded)
        loadTabs();
    Q_EMIT modeChanged();
}

void LiveMonitoringModel::setPageSize(int size)
{
    if (size != 1 && size != 2 && size != 4 && size != 5)
        return;
    m_pageSize = size;
    repage(0);
}

void LiveMonitoringModel::setEqualGrid(bool on)
{
    if (m_equalGrid == on)
        return;
    m_equalGrid = on;
    repage(m_view.page);
}

void LiveMonitoringModel::previousPage()
{
    if (m_view.page > 0)
        repage(m_view.page - 1);
}

void LiveMonitoringModel::nextPage()
{
    if (m_view.page < m_view.pageCount - 1)
        repage(m_view.page + 1);
}

QStringList LiveMonitoringModel::closedIds() const
{
    QStringList ids;
    for (const QString &id : m_ordered) {
        if (!m_tabs.contains(id))
            ids << id;
    }
    return ids;
}

void LiveMonitoringModel::loadTabs()
{
    m_tabsLoaded = true;
    const QStringList saved = m_settings ? parseOpenTabs(m_settings->value(LocalSettings::LiveOpenTabs)) : QStringList();
    m_tabs.clear();
    const bool known = m_store && m_store->loaded();
    for (const QString &id : saved) {
        // Before the estate has loaded nothing is known to be gone; the list is checked once it has.
        if (!known || m_ordered.contains(id))
            m_tabs << id;
    }
    if (m_tabs != saved)
        saveTabs();
    if (!m_tabs.contains(m_activeTab))
        m_activeTab = m_tabs.value(0);
    Q_EMIT tabsChanged();
}

void LiveMonitoringModel::saveTabs()
{
    if (m_settings)
        m_settings->setValue(LocalSettings::LiveOpenTabs, serialiseOpenTabs(m_tabs));
}

void LiveMonitoringModel::openTab(const QString &id)
{
    if (!m_tabs.contains(id)) {
        m_tabs << id;
        saveTabs();
    }
    m_activeTab = id;
    Q_EMIT tabsChanged();
}

void LiveMonitoringModel::closeTab(const QString &id)
{
    if (!m_tabs.removeOne(id))
        return;
    saveTabs();
    if (m_activeTab == id || m_activeTab.isEmpty())
        m_activeTab = m_tabs.value(0);
    Q_EMIT tabsChanged();
}

void LiveMonitoringModel::activateTab(const QString &id)
{
    if (!m_tabs.contains(id) || m_activeTab == id)
        return;
    m_activeTab = id;
    Q_EMIT tabsChanged();
}

} // namespace korvane::live
