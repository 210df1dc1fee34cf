#pragma once

#include "console/net/apiclient.h"
#include "console/net/apiresponse.h"
#include "portal/employeesession.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class QHttpMultiPart;

namespace korvane::messaging {

/// Where one side of a support conversation reads and writes: the employee's own conversation, or
/// the administrators' view of one employee's. The conversation pieces are the same on both sides.
class MessagingChannel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use EmployeeChannel or AdminChannel")
    Q_PROPERTY(bool administrator READ administrator CONSTANT)

public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    using PartsFactory = std::function<QHttpMultiPart *()>;
    using Sink = portal::EmployeeSession::Sink;

    using QObject::QObject;

    virtual bool administrator() const = 0;
    /// The conversation currently open; empty (administrators) when none is.
    virtual QString conversationId() const = 0;
    virtual QString conversationPath() const = 0;
    virtual QString attachmentPath(const QString &messageId) const = 0;
    virtual QString loadFallback() const = 0;
    virtual QString sendFallback() const = 0;

    virtual QCoro::Task<ApiResponse> get(QString path, Progress progress = {}, Sink sink = {}) = 0;
    /// Posts a multipart body that `makeParts` builds (again, when the call must be repeated).
    virtual QCoro::Task<ApiResponse> post(QString path, PartsFactory makeParts, Progress progress = {}) = 0;
    virtual QCoro::Task<ApiResponse> remove(QString path) = 0;
};

/// The employee's side, through the employee session.
class EmployeeChannel : public korvane::messaging::MessagingChannel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::EmployeeSession *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)

public:
    explicit EmployeeChannel(QObject *parent = nullptr) : MessagingChannel(parent) {}

    portal::EmployeeSession *session() const { return m_session; }
    void setSession(portal::EmployeeSession *session);

    bool administrator() const override { return false; }
    QString conversationId() const override { return QStringLiteral("own"); }
    QString conversationPath() const override { return QStringLiteral("/api/employee/messages"); }
    QString attachmentPath(const QString &messageId) const override;
    QString loadFallback() const override { return QStringLiteral("Failed to load your messages."); }
    QString sendFallback() const override { return QStringLiteral("Failed to send your message."); }

    QCoro::Task<ApiResponse> get(QString path, Progress progress, Sink sink) override;
    QCoro::Task<ApiResponse> post(QString path, PartsFactory makeParts, Progress progress) override;
    QCoro::Task<ApiResponse> remove(QString path) override;

Q_SIGNALS:
    void sessionChanged();

private:
    QPointer<portal::EmployeeSession> m_session;
};

/// The administrators' side for one employee's conversation, through the signed-in client: bearer token,
/// cookies and the one shared refresh on 401.
class AdminChannel : public korvane::messaging::MessagingChannel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString employeeId READ conversationId WRITE setEmployeeId NOTIFY conversationChanged)

public:
    explicit AdminChannel(QObject *parent = nullptr) : MessagingChannel(parent) {}

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    void setEmployeeId(const QString &id);

    bool administrator() const override { return true; }
    QString conversationId() const override { return m_employeeId; }
    QString conversationPath() const override;
    QString attachmentPath(const QString &messageId) const override;
    QString loadFallback() const override { return QStringLiteral("Failed to load the conversation."); }
    QString sendFallback() const override { return QStringLiteral("Failed to send your reply."); }

    QCoro::Task<ApiResponse> get(QString path, Progress progress, Sink sink) override;
    QCoro::Task<ApiResponse> post(QString path, PartsFactory makeParts, Progress progress) override;
    QCoro::Task<ApiResponse> remove(QString path) override;

Q_SIGNALS:
    void apiChanged();
    void conversationChanged();

private:
    QCoro::Task<ApiResponse> sendOnce(QString method, QString path, PartsFactory makeParts, Progress upload,
                                      Progress download, Sink sink);

    QPointer<ApiClient> m_api;
    QString m_employeeId;
};

} // namespace korvane::messaging
