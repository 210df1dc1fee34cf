#pragma once

#include "demo/demoarea.h"
#include "demo/router.h"

#include <QDateTime>
#include <QHash>
#include <QList>

namespace korvane::demo {

class AuditTrail;
class AuthService;
class EmployeeSessions;
class Organisation;
struct Administrator;
struct Employee;

// One message of an employee's support conversation, or a marker left by a deletion.
struct SupportMessage {
    QString id;
    QString employeeId;
    QString sender; // "Administrator" or "Employee"
    QString body;
    QDateTime createdUtc;
    bool read = false; // the other side has read it
    QString fileName;  // empty: no attachment
    QString contentType;
    QByteArray file;
    QString deleted; // empty, "Message" or "Conversation"

    bool hasAttachment() const { return !fileName.isEmpty(); }
    QJsonObject toJson() const;
};

// Support messaging on both sides: each employee account has one conversation with the administrators.
// Employees write from the portal; Super Administrators read every conversation, reply, and (holding
// DeleteMessages) delete messages or whole conversations, which leaves markers and audit events.
class SupportMessages : public DemoArea {
public:
    static constexpr qint64 MaxAttachmentBytes = 25 * 1024 * 1024;

    SupportMessages(DemoContext &context, EmployeeSessions &sessions);

    void addRoutes(Router &router) override;

    // Test hooks and switches.
    const QList<SupportMessage> &conversation(const QString &employeeId) const;
    SupportMessage &add(SupportMessage message);
    void setUnreadAvailable(bool available) { m_unreadAvailable = available; }

private:
    HttpResponse list(const HttpRequest &request);
    HttpResponse adminConversation(const HttpRequest &request, const QString &employeeId);
    HttpResponse adminReply(const HttpRequest &request, const QString &employeeId);
    HttpResponse adminAttachment(const HttpRequest &request, const QString &messageId);
    HttpResponse deleteMessage(const HttpRequest &request, const QString &employeeId, const QString &messageId);
    HttpResponse deleteConversation(const HttpRequest &request, const QString &employeeId);
    HttpResponse ownConversation(const HttpRequest &request);
    HttpResponse send(const HttpRequest &request);
    HttpResponse ownAttachment(const HttpRequest &request, const QString &messageId);
    HttpResponse unread(const HttpRequest &request);

    Administrator *superAdministrator(const HttpRequest &request, HttpResponse *refusal) const;
    // Reads the multipart body into a new message or explains the refusal.
    std::optional<SupportMessage> readForm(const HttpRequest &request, HttpResponse *refusal) const;
    HttpResponse attachmentOf(const SupportMessage *message) const;
    SupportMessage *find(const QString &messageId);
    void seed();

    Organisation &m_organisation;
    AuthService &m_auth;
    EmployeeSessions &m_sessions;
    AuditTrail &m_audit;
    QHash<QString, QList<SupportMessage>> m_conversations; // by employee id, oldest first
    int m_nextId = 1;
    bool m_unreadAvailable = true;
};

} // namespace korvane::demo
