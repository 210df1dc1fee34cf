/*
 * Keeps one message thread per employee id and serves it over HTTP: super administrators list
 * threads, read and reply to them, download attachments and delete, while employees, identified
 * through `EmployeeSessions`, read and post to their own thread. Fetching a thread marks the other
 * side's messages read, which drives the unread counts. Deletion is soft: a deleted message keeps
 * its place with its content wiped and `deleted` set to "Message", and a deleted conversation is
 * replaced by one marker message whose `deleted` is "Conversation", which the listing and counting
 * code skips. Successful deletions are appended to the audit trail.
 */
#include "demo/messaging/supportmessages.h"

#include "demo/audittrail.h"
#include "demo/authservice.h"
#include "demo/messaging/multipart.h"
#include "demo/organisation.h"
#include "demo/portal/employeesessions.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

namespace korvane::demo {

namespace {

// Senders are told apart by comparing against these two strings throughout.
const QString Administrator_ = QStringLiteral("Administrator");
const QString Employee_ = QStringLiteral("Employee");

// A 480×270 picture encoded as PNG in memory, used as the seeded image attachment.
QByteArray seededPicture()
{
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x6c, 0xb0));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 400, 60), QColor(0xf5, 0xf7, 0xfa));
    painter.fillRect(QRect(40, 120, 260, 24), QColor(0xe5, 0x3e, 0x3e));
    painter.fillRect(QRect(40, 160, 320, 24), QColor(0x38, 0xa1, 0x69));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-page document with a line of text: enough for a viewer to open.
QByteArray seededDocument()
{
    return QByteArrayLiteral(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
        "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
        "4 0 obj<</Length 58>>stream\nBT /F1 18 Tf 72 720 Td (Leave request - Lena Hartmann) Tj ET\n"
        "endstream endobj\n5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n");
}

} // namespace

// The attachment type and size are emitted only when the message has an attachment, otherwise the
// size is a JSON null; `deleted` carries the "Message" or "Conversation" marker.
QJsonObject SupportMessage::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("body"), body},
        {QStringLiteral("createdUtc"), isoUtc(createdUtc)},
        {QStringLiteral("read"), read},
        {QStringLiteral("hasAttachment"), hasAttachment()},
        {QStringLiteral("attachmentFileName"), textOrNull(fileName)},
        {QStringLiteral("attachmentContentType"), textOrNull(hasAttachment() ? contentType : QString())},
        {QStringLiteral("attachmentSizeBytes"), hasAttachment() ? QJsonValue(qint64(file.size())) : QJsonValue()},
        {QStringLiteral("deleted"), textOrNull(deleted)},
    };
}

// Seeding here means the routes have data from the first request.
SupportMessages::SupportMessages(DemoContext &context, EmployeeSessions &sessions)
    : m_organisation(context.organisation), m_auth(context.auth), m_sessions(sessions), m_audit(context.audit)
{
    seed();
}

void SupportMessages::seed()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Builds a message created `minutesAgo` minutes before now; `add` gives it its id.
    auto message = [&](const char *employee, const QString &sender, const char *body, int minutesAgo, bool read) {
        SupportMessage m;
        m.employeeId = QLatin1String(employee);
        m.sender = sender;
        m.body = QString::fromUtf8(body);
        m.createdUtc = now.addSecs(-60 * minutesAgo);
        m.read = read;
        return m;
    };
    // The order of these calls fixes both the ids (msg-1 onwards) and the thread order, which also
    // runs oldest first by creation time.
    add(message("emp-1", Employee_, "Hi! My second screen flickers since this morning's update.", 180, true));
    SupportMessage picture = message("emp-1", Employee_, "Here is what it looks like.", 178, true);
    picture.fileName = QStringLiteral("flicker.png");
    picture.contentType = QStringLiteral("image/png");
    picture.file = seededPicture();
    add(picture);
    // Seeded in the state `deleteMessage` leaves behind: empty body, no file, marked "Message".
    SupportMessage removed = message("emp-1", Employee_, "", 176, true);
    removed.deleted = QStringLiteral("Message");
    add(removed);
    add(message("emp-1", Administrator_, "Thanks, Lena. We rolled the display driver back; please restart.", 120, true));
    SupportMessage document = message("emp-1", Employee_, "Also attaching my leave request.", 60, false);
    document.fileName = QStringLiteral("leave-request.pdf");
    document.contentType = QStringLiteral("application/pdf");
    document.file = seededDocument();
    add(document);
    add(message("emp-1", Administrator_, "Got it — approved for next Friday.", 30, false));

    // This employee has only a conversation marker, so `list` reports no messages for them and
    // deleting their conversation finds nothing.
    SupportMessage marker = message("emp-3", Administrator_, "", 600, true);
    marker.deleted = QStringLiteral("Conversation");
    add(marker);
}

// Ids and creation times are filled in only when missing; `operator[]` creates the thread for a
// new employee. The returned reference is invalidated by the next append to the same thread.
SupportMessage &SupportMessages::add(SupportMessage message)
{
    if (message.id.isEmpty())
        message.id = QStringLiteral("msg-%1").arg(m_nextId++);
    if (!message.createdUtc.isValid())
        message.createdUtc = QDateTime::currentDateTimeUtc();
    QList<SupportMessage> &thread = m_conversations[message.employeeId];
    thread.append(std::move(message));
    return thread.last();
}

const QList<SupportMessage> &SupportMessages::conversation(const QString &employeeId) const
{
    // Unknown employees get a shared empty list without creating a thread, unlike the `operator[]`
    // lookups elsewhere.
    static const QList<SupportMessage> none;
    const auto it = m_conversations.constFind(employeeId);
    return it == m_conversations.constEnd() ? none : *it;
}

void SupportMessages::addRoutes(Router &router)
{
    // Missing path captures arrive as an empty string, because `QStringList::value` returns a
    // default value out of range.
    router.answer("GET", QStringLiteral("/api/support-messages"),
                  [this](const HttpRequest &r, const QStringList &) { return list(r); });
    router.answer("GET", QStringLiteral("/api/support-messages/attachment/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return adminAttachment(r, a.value(0)); });
    router.answer("GET", QStringLiteral("/api/support-messages/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return adminConversation(r, a.value(0)); });
    router.answer("POST", QStringLiteral("/api/support-messages/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return adminReply(r, a.value(0)); });
    router.answer("DELETE", QStringLiteral("/api/support-messages/{}/messages/{}"),
                  [this](const HttpRequest &r, const QStringList &a) {
                      return deleteMessage(r, a.value(0), a.value(1));
                  });
    router.answer("DELETE", QStringLiteral("/api/support-messages/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return deleteConversation(r, a.value(0)); });
    router.answer("GET", QStringLiteral("/api/employee/messages"),
                  [this](const HttpRequest &r, const QStringList &) { return ownConversation(r); });
    router.answer("POST", QStringLiteral("/api/employee/messages"),
                  [this](const HttpRequest &r, const QStringList &) { return send(r); });
    router.answer("GET", QStringLiteral("/api/employee/messages/unread"),
                  [this](const HttpRequest &r, const QStringList &) { return unread(r); });
    router.answer("GET", QStringLiteral("/api/employee/messages/{}/attachment"),
                  [this](const HttpRequest &r, const QStringList &a) { return ownAttachment(r, a.value(0)); });
}

// `refusal` must point at a response; it gets 401 when nobody is signed in and 403 for an ordinary
// administrator.
Administrator *SupportMessages::superAdministrator(const HttpRequest &request, HttpResponse *refusal) const
{
    Administrator *administrator = m_auth.administratorOf(request);
    if (!administrator) {
        *refusal = HttpResponse::message(401, QStringLiteral("You are not signed in."));
        return nullptr;
    }
    if (!administrator->isSuperAdministrator()) {
        *refusal = HttpResponse::message(403, QStringLiteral("Only super administrators can read employee messages."));
        return nullptr;
    }
    return administrator;
}

HttpResponse SupportMessages::list(const HttpRequest &request)
{
    HttpResponse refusal;
    if (!superAdministrator(request, &refusal))
        return refusal;
    QJsonArray entries;
    // Every employee gets an entry, including those with no messages.
    for (const Employee &e : m_organisation.employees()) {
        const QList<SupportMessage> &thread = conversation(e.id);
        int unreadForAdmin = 0;
        bool hasMessages = false;
        const SupportMessage *last = nullptr;
        // For seeded emp-1 this counts one unread message, the leave request, because the unread
        // reply was sent by the administrator; `last` is that reply. A soft-deleted message can
        // still be `last`, with an empty body.
        for (const SupportMessage &m : thread) {
            if (m.deleted == QStringLiteral("Conversation"))
                continue;
            hasMessages = true;
            last = &m;
            if (m.sender == Employee_ && !m.read && m.deleted.isEmpty())
                ++unreadForAdmin;
        }
        entries.append(QJsonObject{
            {QStringLiteral("employeeId"), e.id},
            {QStringLiteral("employeeName"), e.displayName},
            {QStringLiteral("employeeEmail"), e.email},
            {QStringLiteral("unreadForAdmin"), unreadForAdmin},
            {QStringLiteral("lastSender"), last ? last->sender : QString()},
            {QStringLiteral("lastBody"), last ? last->body : QString()},
            {QStringLiteral("hasMessages"), hasMessages},
        });
    }
    return HttpResponse::json(200, entries);
}

HttpResponse SupportMessages::adminConversation(const HttpRequest &request, const QString &employeeId)
{
    HttpResponse refusal;
    if (!superAdministrator(request, &refusal))
        return refusal;
    // Checking first keeps the `operator[]` below from creating threads for unknown ids.
    if (!m_organisation.employeeById(employeeId))
        return HttpResponse::message(404, QStringLiteral("No such employee account."));
    QJsonArray messages;
    // This read resets the employee's unread count in `list` to zero.
    for (SupportMessage &m : m_conversations[employeeId]) {
        if (m.sender == Employee_)
            m.read = true;
        messages.append(m.toJson());
    }
    return HttpResponse::json(200, messages);
}

// Only a "body" part without a file name and a "file" part with one are used; other parts are
// ignored, and a repeated part overwrites the earlier one. Any refusal is written to `*refusal`.
std::optional<SupportMessage> SupportMessages::readForm(const HttpRequest &request, HttpResponse *refusal) const
{
    const auto parts = parseMultipart(request.header("content-type"), request.body);
    if (!parts) {
        *refusal = HttpResponse::message(400, QStringLiteral("The message must be sent as multipart form data."));
        return std::nullopt;
    }
    SupportMessage message;
    for (const FormPart &part : *parts) {
        if (part.name == QStringLiteral("body") && !part.fileName) {
            message.body = QString::fromUtf8(part.data).trimmed();
        } else if (part.name == QStringLiteral("file") && part.fileName) {
            // An oversized file is refused at once, before any later part is read.
            if (part.data.size() > MaxAttachmentBytes) {
                *refusal = HttpResponse::message(413, QStringLiteral("The file is larger than 25 MB."));
                return std::nullopt;
            }
            // The name is cut to 255 characters, and an empty name becomes "attachment".
            message.fileName = part.fileName->left(255);
            if (message.fileName.isEmpty())
                message.fileName = QStringLiteral("attachment");
            message.contentType = part.contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                             : QString::fromLatin1(part.contentType);
            message.file = part.data;
        }
    }
    // The limit counts `QString` characters of the trimmed body.
    if (message.body.size() > 10000) {
        *refusal = HttpResponse::message(400, QStringLiteral("The message is longer than 10,000 characters."));
        return std::nullopt;
    }
    if (message.body.isEmpty() && !message.hasAttachment()) {
        *refusal = HttpResponse::message(400, QStringLiteral("Write a message or attach a file."));
        return std::nullopt;
    }
    return message;
}

HttpResponse SupportMessages::adminReply(const HttpRequest &request, const QString &employeeId)
{
    HttpResponse refusal;
    if (!superAdministrator(request, &refusal))
        return refusal;
    if (!m_organisation.employeeById(employeeId))
        return HttpResponse::message(404, QStringLiteral("No such employee account."));
    auto message = readForm(request, &refusal);
    if (!message)
        return refusal;
    // The employee and sender are set after parsing, so nothing in the form can choose them.
    message->employeeId = employeeId;
    message->sender = Administrator_;
    // The reference from `add` is used immediately, before anything else can append to the thread.
    return HttpResponse::json(200, add(std::move(*message)).toJson());
}

SupportMessage *SupportMessages::find(const QString &messageId)
{
    // A linear scan over all threads; ids are unique because `add` issues them from one counter.
    for (auto it = m_conversations.begin(); it != m_conversations.end(); ++it) {
        for (SupportMessage &m : *it) {
            if (m.id == messageId)
                return &m;
        }
    }
    return nullptr;
}

HttpResponse SupportMessages::attachmentOf(const SupportMessage *message) const
{
    // A missing message, one without a file and a soft-deleted one all answer the same 404.
    if (!message || !message->hasAttachment() || !message->deleted.isEmpty())
        return HttpResponse::message(404, QStringLiteral("The attachment is not available."));
    HttpResponse response = HttpResponse::text(200, message->contentType.toLatin1(), message->file);
    // Percent-encoding leaves only unreserved characters, so quotes or semicolons in a name cannot
    // break the header; "a b.pdf" becomes "a%20b.pdf".
    QByteArray safeName = message->fileName.toUtf8().toPercentEncoding();
    return response.withHeader("Content-Disposition", "attachment; filename*=UTF-8''" + safeName);
}

HttpResponse SupportMessages::adminAttachment(const HttpRequest &request, const QString &messageId)
{
    HttpResponse refusal;
    if (!superAdministrator(request, &refusal))
        return refusal;
    // Any message in any thread can be fetched by its id alone.
    return attachmentOf(find(messageId));
}

HttpResponse SupportMessages::deleteMessage(const HttpRequest &request, const QString &employeeId,
                                            const QString &messageId)
{
    HttpResponse refusal;
    Administrator *administrator = superAdministrator(request, &refusal);
    if (!administrator)
        return refusal;
    // Deleting needs the "DeleteMessages" capability on top of being a super administrator.
    if (!administrator->capabilities.contains(QStringLiteral("DeleteMessages")))
        return HttpResponse::message(403, QStringLiteral("You may not delete messages."));
    SupportMessage *message = nullptr;
    // Only the named employee's thread is searched, so an id from another thread is a 404.
    for (SupportMessage &m : m_conversations[employeeId]) {
        if (m.id == messageId)
            message = &m;
    }
    if (!message)
        return HttpResponse::message(404, QStringLiteral("No such message."));
    // Conversation markers also count as deleted here.
    if (!message->deleted.isEmpty())
        return HttpResponse::message(409, QStringLiteral("The message was already deleted."));
    // Taken before the file is wiped, for the audit details.
    const bool hadFile = message->hasAttachment();
    message->deleted = QStringLiteral("Message");
    message->body.clear();
    message->fileName.clear();
    message->contentType.clear();
    message->file.clear();
    // The employee is not required to exist; without one the summary names the raw id.
    const Employee *employee = m_organisation.employeeById(employeeId);
    AuditEvent event;
    event.type = QStringLiteral("SupportMessageDeleted");
    event.actorId = administrator->id;
    event.actorEmail = administrator->email;
    event.actorName = administrator->displayName;
    event.result = QStringLiteral("Success");
    event.summary = QStringLiteral("Deleted a support message of %1").arg(employee ? employee->email : employeeId);
    event.details = QJsonObject{{QStringLiteral("employeeId"), employeeId},
                                {QStringLiteral("messageId"), messageId},
                                {QStringLiteral("attachmentRemoved"), hadFile}};
    m_audit.append(event);
    return HttpResponse::empty(204);
}

HttpResponse SupportMessages::deleteConversation(const HttpRequest &request, const QString &employeeId)
{
    HttpResponse refusal;
    Administrator *administrator = superAdministrator(request, &refusal);
    if (!administrator)
        return refusal;
    if (!administrator->capabilities.contains(QStringLiteral("DeleteMessages")))
        return HttpResponse::message(403, QStringLiteral("You may not delete messages."));
    const Employee *employee = m_organisation.employeeById(employeeId);
    if (!employee)
        return HttpResponse::message(404, QStringLiteral("No such employee account."));
    QList<SupportMessage> &thread = m_conversations[employeeId];
    int messages = 0, attachments = 0;
    // Soft-deleted messages still count, and only the marker is skipped: for seeded emp-1 this
    // gives 6 messages and 2 attachments.
    for (const SupportMessage &m : thread) {
        if (m.deleted == QStringLiteral("Conversation"))
            continue;
        ++messages;
        if (m.hasAttachment())
            ++attachments;
    }
    // With nothing to remove, the thread is left as is and no audit event is written.
    if (messages == 0)
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("outcome"), QStringLiteral("NothingToDelete")},
                                                   {QStringLiteral("messagesRemoved"), 0},
                                                   {QStringLiteral("attachmentsRemoved"), 0}});
    // The whole thread, earlier markers included, is replaced by one new marker, so a second
    // deletion finds nothing.
    thread.clear();
    SupportMessage marker;
    marker.employeeId = employeeId;
    marker.sender = Administrator_;
    marker.read = true;
    marker.deleted = QStringLiteral("Conversation");
    add(marker);
    AuditEvent event;
    event.type = QStringLiteral("SupportConversationDeleted");
    event.actorId = administrator->id;
    event.actorEmail = administrator->email;
    event.actorName = administrator->displayName;
    event.result = QStringLiteral("Success");
    event.summary = QStringLiteral("Deleted the support conversation of %1").arg(employee->email);
    event.details = QJsonObject{{QStringLiteral("employeeId"), employeeId},
                                {QStringLiteral("messagesRemoved"), messages},
                                {QStringLiteral("attachmentsRemoved"), attachments}};
    m_audit.append(event);
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("outcome"), QStringLiteral("Deleted")},
                                               {QStringLiteral("messagesRemoved"), messages},
                                               {QStringLiteral("attachmentsRemoved"), attachments}});
}

HttpResponse SupportMessages::ownConversation(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    QJsonArray messages;
    // The employee sees soft-deleted entries and markers too; reading marks the administrator's
    // messages read.
    for (SupportMessage &m : m_conversations[employee->id]) {
        if (m.sender == Administrator_)
            m.read = true;
        messages.append(m.toJson());
    }
    return HttpResponse::json(200, messages);
}

HttpResponse SupportMessages::send(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    auto message = readForm(request, &refusal);
    if (!message)
        return refusal;
    message->employeeId = employee->id;
    message->sender = Employee_;
    return HttpResponse::json(200, add(std::move(*message)).toJson());
}

HttpResponse SupportMessages::ownAttachment(const HttpRequest &request, const QString &messageId)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    const SupportMessage *message = find(messageId);
    // Another employee's message is as unknown as a missing one.
    return attachmentOf(message && message->employeeId == employee->id ? message : nullptr);
}

HttpResponse SupportMessages::unread(const HttpRequest &request)
{
    // This 404 is returned before any session check when the flag is off.
    if (!m_unreadAvailable)
        return HttpResponse::message(404, QStringLiteral("Not found."));
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    int count = 0;
    // Counts administrator messages the employee has not read and that are not deleted.
    for (const SupportMessage &m : conversation(employee->id))
        count += m.sender == Administrator_ && !m.read && m.deleted.isEmpty() ? 1 : 0;
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("count"), count}});
}

} // namespace korvane::demo
