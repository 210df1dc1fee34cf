#pragma once

#include "console/net/apiclient.h"
#include "portal/messaging/messagemodels.h"
#include "portal/messaging/messagingchannel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::messaging {

/// The administrators' Messages section: every employee account with its conversation, searchable,
/// polled, the first one opened on the first answer; 403 closes the section.
class SupportInbox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::messaging::ConversationListModel *conversations READ conversations CONSTANT)
    Q_PROPERTY(korvane::messaging::AdminChannel *channel READ channel CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool forbidden READ forbidden NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    Q_PROPERTY(QString currentEmail READ currentEmail NOTIFY currentChanged)
    Q_PROPERTY(int pollIntervalMs READ pollIntervalMs WRITE setPollIntervalMs NOTIFY pollChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY pollChanged)

public:
    explicit SupportInbox(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    ConversationListModel *conversations() const { return m_list; }
    AdminChannel *channel() const { return m_channel; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    bool loaded() const { return m_loaded; }
    bool forbidden() const { return m_forbidden; }
    QString errorText() const { return m_error; }
    QString currentId() const { return m_channel->conversationId(); }
    QString currentName() const;
    QString currentEmail() const;
    int pollIntervalMs() const { return m_poll.interval(); }
    void setPollIntervalMs(int ms);
    bool active() const { return m_active; }
    void setActive(bool active);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(const QString &employeeId);

Q_SIGNALS:
    void apiChanged();
    void searchTextChanged();
    void stateChanged();
    void currentChanged();
    void pollChanged();

private:
    QCoro::Task<> runLoad(int generation);
    void updatePolling();

    QPointer<ApiClient> m_api;
    ConversationListModel *m_list;
    AdminChannel *m_channel;
    QTimer m_poll;
    QString m_search;
    bool m_loaded = false;
    bool m_forbidden = false;
    bool m_active = true;
    bool m_reading = false;
    bool m_openedFirst = false;
    int m_generation = 0;
    QString m_error;
};

} // namespace korvane::messaging
