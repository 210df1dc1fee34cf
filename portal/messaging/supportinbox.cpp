#include "portal/messaging/supportinbox.h"

#include "console/net/jsonreader.h"

namespace korvane::messaging {

SupportInbox::SupportInbox(QObject *parent)
    : QObject(parent), m_list(new ConversationListModel(this)), m_channel(new AdminChannel(this))
{
    m_poll.setInterval(8000);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_reading)
            runLoad(m_generation);
    });
    connect(m_channel, &AdminChannel::conversationChanged, this, &SupportInbox::currentChanged);
}

void SupportInbox::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    m_channel->setApi(api);
    Q_EMIT apiChanged();
    reload();
}

void SupportInbox::setSearchText(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    m_list->setFilter(text);
    Q_EMIT searchTextChanged();
}

QString SupportInbox::currentName() const
{
    const ConversationEntry *e = m_list->entry(currentId());
    return e ? e->employeeName : QString();
}

QString SupportInbox::currentEmail() const
{
    const ConversationEntry *e = m_list->entry(currentId());
    return e ? e->employeeEmail : QString();
}

void SupportInbox::setPollIntervalMs(int ms)
{
    if (ms <= 0 || ms == m_poll.interval())
        return;
    m_poll.setInterval(ms);
    Q_EMIT pollChanged();
}

void SupportInbox::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT pollChanged();
    updatePolling();
}

void SupportInbox::updatePolling()
{
    if (m_active && m_api && !m_forbidden)
        m_poll.start();
    else
        m_poll.stop();
}

void SupportInbox::reload()
{
    if (!m_api)
        return;
    ++m_generation;
    m_reading = false;
    runLoad(m_generation);
}

void SupportInbox::open(const QString &employeeId)
{
    m_channel->setEmployeeId(employeeId);
}

QCoro::Task<> SupportInbox::runLoad(int generation)
{
    QPointer<SupportInbox> self(this);
    m_reading = true;
    const ApiResponse response = co_await m_api->apiRequest(QStringLiteral("/api/support-messages"));
    if (!self || generation != m_generation)
        co_return;
    m_reading = false;
    if (response.reached() && response.status == 403) {
        m_forbidden = true;
        updatePolling();
        Q_EMIT stateChanged();
        co_return;
    }
    const auto read = readArray(response, QStringLiteral("Failed to load messages."), {}, {QStringLiteral("employeeId")});
    if (!read.ok()) {
        m_error = read.error.message;
        updatePolling();
        Q_EMIT stateChanged();
        co_return;
    }
    QList<ConversationEntry> entries;
    for (const QJsonValue &value : *read.value) {
        if (auto e = ConversationEntry::fromJson(value.toObject()))
            entries.append(std::move(*e));
    }
    m_list->setEntries(std::move(entries));
    m_error.clear();
    m_loaded = true;
    updatePolling();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(); // name and e-mail may have changed
    if (!m_openedFirst) {
        m_openedFirst = true;
        if (m_list->totalCount() > 0 && currentId().isEmpty())
            open(m_list->get(0).value(QStringLiteral("employeeId")).toString());
    }
}

} // namespace korvane::messaging
