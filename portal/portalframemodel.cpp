#include "portal/portalframemodel.h"

#include "portal/portalrules.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::portal {

PortalFrameModel::PortalFrameModel(QObject *parent) : QObject(parent)
{
    m_unreadTimer.setInterval(UnreadIntervalMs);
    connect(&m_unreadTimer, &QTimer::timeout, this, &PortalFrameModel::pollUnread);
    m_breakTimer.setInterval(BreakIntervalMs);
    connect(&m_breakTimer, &QTimer::timeout, this, &PortalFrameModel::recompute);
}

void PortalFrameModel::setSession(EmployeeSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

void PortalFrameModel::setBreakState(BreakState *state)
{
    if (m_break == state)
        return;
    if (m_break)
        disconnect(m_break, nullptr, this, nullptr);
    m_break = state;
    if (m_break)
        connect(m_break, &BreakState::changed, this, [this] {
            updateTimers();
            recompute();
        });
    Q_EMIT breakStateChanged();
    updateTimers();
    recompute();
}

QString PortalFrameModel::currentLabel() const
{
    return rules::sectionLabel(m_section);
}

QVariantList PortalFrameModel::sections() const
{
    QVariantList list;
    for (const rules::Section &s : rules::sections())
        list.append(QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("label"), s.label}});
    return list;
}

void PortalFrameModel::setWindowVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT windowVisibleChanged();
    updateTimers();
    if (m_visible)
        pollUnread(); // coming back: read at once
}

QString PortalFrameModel::badgeText() const
{
    return rules::badgeText(unreadCount());
}

void PortalFrameModel::go(const QString &section, const QString &focus)
{
    if (rules::sectionLabel(section).isEmpty())
        return;
    const bool left = m_section != section;
    const bool leftMessages = left && m_section == QLatin1String("messages");
    m_section = section;
    if (left) {
        Q_EMIT currentSectionChanged();
        Q_EMIT unreadChanged();
        recompute();
        updateTimers();
        if (leftMessages)
            pollUnread();
    }
    Q_EMIT sectionEntered(section, focus);
}

QVariantList PortalFrameModel::search(const QString &query) const
{
    QVariantList found;
    const auto &entries = rules::searchEntries();
    for (int i : rules::searchMatches(query)) {
        const rules::SearchEntry &e = entries[i];
        found.append(QVariantMap{{QStringLiteral("label"), e.label},
                                 {QStringLiteral("hint"), e.hint},
                                 {QStringLiteral("section"), e.section},
                                 {QStringLiteral("focus"), e.focus}});
    }
    return found;
}

void PortalFrameModel::start()
{
    if (m_started)
        return;
    m_started = true;
    updateTimers();
    pollUnread();
    if (m_break)
        m_break->ensureLoaded();
}

void PortalFrameModel::updateTimers()
{
    const bool poll = m_started && m_unreadAvailable && m_visible && m_section != QLatin1String("messages");
    if (poll && !m_unreadTimer.isActive())
        m_unreadTimer.start();
    else if (!poll)
        m_unreadTimer.stop();
    const bool onBreak = m_started && m_break && m_break->onBreak();
    if (onBreak && !m_breakTimer.isActive())
        m_breakTimer.start();
    else if (!onBreak)
        m_breakTimer.stop();
}

void PortalFrameModel::pollUnread()
{
    // Nothing is read while hidden, on Messages, after a 404, or while a read is out.
    if (!m_started || !m_session || !m_unreadAvailable || !m_visible || m_polling ||
        m_section == QLatin1String("messages"))
        return;
    runPollUnread();
}

QCoro::Task<> PortalFrameModel::runPollUnread()
{
    QPointer<PortalFrameModel> self(this);
    m_polling = true;
    const ApiResponse response =
        co_await m_session->request(QStringLiteral("GET"), QStringLiteral("/api/employee/messages/unread"));
    if (!self)
        co_return;
    m_polling = false;
    if (response.reached() && response.status == 404) {
        // The server has no messaging: no badge and no further polls for the rest of the portal's life.
        m_unreadAvailable = false;
        m_unread = 0;
        updateTimers();
        Q_EMIT unreadChanged();
        recompute();
        co_return;
    }
    const QJsonValue count = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("count"));
    if (!response.ok() || !count.isDouble())
        co_return; // other failures are not shown
    const int value = qMax(0, count.toInt());
    if (value != m_unread) {
        m_unread = value;
        Q_EMIT unreadChanged();
    }
    recompute();
}

void PortalFrameModel::recompute()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    const auto items =
        rules::statusItems(unreadCount(), m_break ? m_break->current() : std::optional<rules::Break>(), now);
    QVariantList maps;
    int urgent = 0;
    for (const rules::StatusItem &item : items) {
        maps.append(item.toMap());
        urgent += item.urgent ? 1 : 0;
    }
    const QString label = rules::bellLabel(items);
    if (maps == m_items && urgent == m_urgent && label == m_bellLabel)
        return;
    m_items = maps;
    m_urgent = urgent;
    m_bellLabel = label;
    Q_EMIT statusChanged();
}

QVariantList PortalFrameModel::statusItems() const
{
    return m_items;
}

int PortalFrameModel::urgentCount() const
{
    return m_urgent;
}

QString PortalFrameModel::bellLabel() const
{
    return m_bellLabel;
}

} // namespace korvane::portal
