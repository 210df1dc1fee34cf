/*
 * Turns server JSON into messages and conversation-list entries and keeps them in Qt list models
 * for the views, together with the list of files waiting in a composer. MessagesModel::setMessages
 * and ConversationListModel::apply both pass the new list to mergeInto. mergeInto compares row ids
 * with the current list and emits the narrowest change it can, so a poll that brings the same rows
 * only repaints the rows that differ. ConversationListModel keeps every entry in m_all and only
 * the filtered ones in m_shown, and rebuilds m_shown whenever the entries or the filter change.
 * Each get(row) builds a map keyed by the QML role names by calling data for every role.
 */
#include "portal/messaging/messagemodels.h"

#include "console/ui/formats.h"
#include "portal/messaging/attachmentrules.h"

namespace korvane::messaging {

namespace {

// Replaces `current` with `next` telling the views as little as possible: changed rows when the ids
// are the same, inserted rows when only new ones follow, a reset otherwise.
template <typename T, typename IdOf>
void mergeInto(QAbstractListModel *model, QList<T> &current, QList<T> next, IdOf idOf,
               const std::function<void(int first, int last)> &changed,
               const std::function<void(int first, int last)> &beginInsert, const std::function<void()> &endInsert,
               const std::function<void()> &beginReset, const std::function<void()> &endReset)
{
    Q_UNUSED(model);
    // Example: current ids [a,b] and next ids [a,b,c] give common 2 and a matching prefix. Row b
    // is updated only if its fields differ, then c is inserted as row 2. A next list of [a,c] or
    // [a] forces a reset instead, because the prefix differs or the list shrank.
    const qsizetype common = qMin(current.size(), next.size());
    bool samePrefix = true;
    for (qsizetype i = 0; i < common && samePrefix; ++i)
        samePrefix = idOf(current[i]) == idOf(next[i]);
    // A shrinking list, or any replaced or reordered id, cannot be expressed as in-place changes
    // plus appends, so the whole model is reset.
    if (!samePrefix || next.size() < current.size()) {
        beginReset();
        current = std::move(next);
        endReset();
        return;
    }
    for (qsizetype i = 0; i < common; ++i) {
        // Rows with the same id are compared field by field through the defaulted operator==, so
        // only rows whose content changed emit dataChanged, one signal per row.
        if (!(current[i] == next[i])) {
            current[i] = next[i];
            changed(int(i), int(i));
        }
    }
    if (next.size() > common) {
        // The new rows are announced before they are appended and closed afterwards, in the order
        // QAbstractListModel requires.
        beginInsert(int(common), int(next.size() - 1));
        for (qsizetype i = common; i < next.size(); ++i)
            current.append(next[i]);
        endInsert();
    }
}

} // namespace

std::optional<Message> Message::fromJson(const QJsonObject &o)
{
    // An id that is neither a string nor a number makes the object unusable, so the caller gets
    // nullopt. A numeric id is turned into its string form through QVariant.
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (!id.isString() && !id.isDouble())
        return std::nullopt;
    Message m;
    m.id = id.toVariant().toString();
    m.sender = o.value(QStringLiteral("sender")).toString();
    // The body is capped at 20000 characters and the attachment name at 1000, which bounds what
    // one server row can put into the view.
    m.body = o.value(QStringLiteral("body")).toString().left(20000);
    m.createdUtc = o.value(QStringLiteral("createdUtc")).toString();
    m.read = o.value(QStringLiteral("read")).toBool();
    m.hasAttachment = o.value(QStringLiteral("hasAttachment")).toBool();
    m.fileName = o.value(QStringLiteral("attachmentFileName")).toString().left(1000);
    m.contentType = o.value(QStringLiteral("attachmentContentType")).toString();
    // The size arrives as a JSON number (a double) and is truncated when converted; a missing
    // value gives 0.
    m.sizeBytes = qint64(o.value(QStringLiteral("attachmentSizeBytes")).toDouble());
    m.deleted = o.value(QStringLiteral("deleted")).toString();
    // Any value other than the two known markers counts as not deleted, so the rest of the code
    // only ever sees "", "Message" or "Conversation".
    if (m.deleted != QStringLiteral("Message") && m.deleted != QStringLiteral("Conversation"))
        m.deleted.clear();
    return m;
}

MessagesModel::MessagesModel(bool administratorSide, QObject *parent)
    : QAbstractListModel(parent), m_administratorSide(administratorSide)
{
}

int MessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessagesModel::data(const QModelIndex &index, int role) const
{
    // An out-of-range or child index returns an empty QVariant instead of reading outside the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Message &m = m_messages[index.row()];
    switch (role) {
    case IdRole:
        return m.id;
    case SenderRole:
        return m.sender;
    case Qt::DisplayRole:
    case BodyRole:
        return m.body;
    case CreatedRole:
        return m.createdUtc;
    case TimeRole:
        // The server time is parsed, converted to the local time zone and shown as hours and
        // minutes only.
        return format::parseServerTime(m.createdUtc).toLocalTime().toString(QStringLiteral("HH:mm"));
    case ReadRole:
        return m.read;
    case HasAttachmentRole:
        // A deleted message never reports an attachment, even when the server still flags one, so
        // the view offers no download for it.
        return m.hasAttachment && m.deleted.isEmpty();
    case FileNameRole:
        return m.fileName;
    case ContentTypeRole:
        return m.contentType;
    case SizeBytesRole:
        return m.sizeBytes;
    case SizeTextRole:
        return sizeText(m.sizeBytes);
    case DeletedRole:
        return m.deleted;
    case InlineImageRole:
        return m.hasAttachment && m.contentType.startsWith(QStringLiteral("image/"));
    case OwnRole:
        // A message is the viewer's own when its sender matches the side this model was built for:
        // "Administrator" on the administrator side, "Employee" otherwise.
        return m.sender == (m_administratorSide ? QStringLiteral("Administrator") : QStringLiteral("Employee"));
    }
    return {};
}

QHash<int, QByteArray> MessagesModel::roleNames() const
{
    return {{IdRole, "messageId"},         {SenderRole, "sender"},
            {BodyRole, "body"},            {CreatedRole, "createdUtc"},
            {TimeRole, "time"},            {ReadRole, "read"},
            {HasAttachmentRole, "hasAttachment"}, {FileNameRole, "fileName"},
            {ContentTypeRole, "contentType"},     {SizeBytesRole, "sizeBytes"},
            {SizeTextRole, "sizeText"},    {DeletedRole, "deleted"},
            {InlineImageRole, "inlineImage"}, {OwnRole, "own"}};
}

void MessagesModel::setMessages(QList<Message> messages)
{
    // The row count is taken first so that countChanged fires only when the count actually
    // changes. contentChanged always fires, because deletableCount and attachmentCount can change
    // while the count stays the same.
    const int before = int(m_messages.size());
    mergeInto(
        this, m_messages, std::move(messages), [](const Message &m) { return m.id; },
        [this](int first, int last) { Q_EMIT dataChanged(index(first), index(last)); },
        [this](int first, int last) { beginInsertRows({}, first, last); }, [this] { endInsertRows(); },
        [this] { beginResetModel(); }, [this] { endResetModel(); });
    if (before != m_messages.size())
        Q_EMIT countChanged();
    Q_EMIT contentChanged();
}

const Message *MessagesModel::find(const QString &id) const
{
    // Linear search by id. The returned pointer points into m_messages, so it may become invalid
    // after the next setMessages.
    for (const Message &m : m_messages) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

int MessagesModel::deletableCount() const
{
    // Each call recomputes the value with a full scan. QML learns of changes through
    // contentChanged, which every setMessages emits.
    return int(std::count_if(m_messages.begin(), m_messages.end(),
                             [](const Message &m) { return m.deleted != QStringLiteral("Conversation"); }));
}

int MessagesModel::attachmentCount() const
{
    // Same rule as HasAttachmentRole: an attachment counts only while its message is not deleted.
    return int(std::count_if(m_messages.begin(), m_messages.end(),
                             [](const Message &m) { return m.hasAttachment && m.deleted.isEmpty(); }));
}

QVariantMap MessagesModel::get(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= m_messages.size())
        return map;
    // Building the map from roleNames keeps its keys identical to the names QML delegates use, for
    // example "messageId" and "sizeText".
    const auto names = roleNames();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return map;
}

int ChosenFilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant ChosenFilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChosenFile &f = m_files[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return f.name;
    case SizeRole:
        return f.size;
    case SizeTextRole:
        return sizeText(f.size);
    case MimeTypeRole:
        return f.mimeType;
    }
    return {};
}

QHash<int, QByteArray> ChosenFilesModel::roleNames() const
{
    return {{NameRole, "name"}, {SizeRole, "size"}, {SizeTextRole, "sizeText"}, {MimeTypeRole, "mimeType"}};
}

QString ChosenFilesModel::add(ChosenFile file)
{
    // The size limit is checked before any row is announced, so a refused file leaves the rows and
    // the count untouched. The caller gets the refusal text, or an empty string on success.
    if (file.size > MaxAttachmentBytes)
        return tooLargeText(file.name);
    beginInsertRows({}, int(m_files.size()), int(m_files.size()));
    m_files.append(std::move(file));
    endInsertRows();
    Q_EMIT countChanged();
    return {};
}

void ChosenFilesModel::remove(int row)
{
    // Out-of-range rows are ignored, which also makes removeFirst on an empty list do nothing.
    if (row < 0 || row >= m_files.size())
        return;
    beginRemoveRows({}, row, row);
    m_files.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void ChosenFilesModel::removeFirst()
{
    remove(0);
}

void ChosenFilesModel::clear()
{
    // Clearing an already empty list emits nothing, so views are not reset without need.
    if (m_files.isEmpty())
        return;
    beginResetModel();
    m_files.clear();
    endResetModel();
    Q_EMIT countChanged();
}

std::optional<ConversationEntry> ConversationEntry::fromJson(const QJsonObject &o)
{
    // employeeId may be a string or a number. Any value that converts to an empty string rejects
    // the entry.
    const QString id = o.value(QStringLiteral("employeeId")).toVariant().toString();
    if (id.isEmpty())
        return std::nullopt;
    ConversationEntry e;
    e.employeeId = id;
    e.employeeName = o.value(QStringLiteral("employeeName")).toString().left(500);
    e.employeeEmail = o.value(QStringLiteral("employeeEmail")).toString().left(500);
    // A negative unread count from the server is clamped to 0.
    e.unreadForAdmin = qMax(0, o.value(QStringLiteral("unreadForAdmin")).toInt());
    e.lastSender = o.value(QStringLiteral("lastSender")).toString();
    e.lastBody = o.value(QStringLiteral("lastBody")).toString().left(500);
    const QJsonValue has = o.value(QStringLiteral("hasMessages"));
    // When hasMessages is absent or not a boolean, a non-empty last body is taken to mean the
    // conversation has messages.
    e.hasMessages = has.isBool() ? has.toBool() : !e.lastBody.isEmpty();
    return e;
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConversationEntry &e = m_shown[index.row()];
    switch (role) {
    case EmployeeIdRole:
        return e.employeeId;
    case Qt::DisplayRole:
    case NameRole:
        return e.employeeName;
    case EmailRole:
        return e.employeeEmail;
    case UnreadRole:
        return e.unreadForAdmin;
    case PreviewRole:
        // The preview is a fixed prompt when there are no messages. Otherwise it is the last body,
        // prefixed with "You: " when an administrator sent it.
        if (!e.hasMessages)
            return QStringLiteral("No messages yet — start the conversation");
        return (e.lastSender == QStringLiteral("Administrator") ? QStringLiteral("You: ") : QString()) + e.lastBody;
    case HasMessagesRole:
        return e.hasMessages;
    }
    return {};
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {{EmployeeIdRole, "employeeId"}, {NameRole, "employeeName"}, {EmailRole, "employeeEmail"},
            {UnreadRole, "unread"},         {PreviewRole, "preview"},   {HasMessagesRole, "hasMessages"}};
}

void ConversationListModel::setEntries(QList<ConversationEntry> entries)
{
    m_all = std::move(entries);
    apply();
}

void ConversationListModel::setFilter(const QString &query)
{
    // The query is trimmed and lower-cased once, and an unchanged filter skips the rebuild; for
    // example, "  Ann " and "ann" are the same filter.
    const QString filter = query.trimmed().toLower();
    if (filter == m_filter)
        return;
    m_filter = filter;
    apply();
}

void ConversationListModel::apply()
{
    QList<ConversationEntry> shown;
    for (const ConversationEntry &e : m_all) {
        // Case-insensitive substring match on name or e-mail. An empty filter keeps every entry.
        if (m_filter.isEmpty() || e.employeeName.toLower().contains(m_filter) ||
            e.employeeEmail.toLower().contains(m_filter))
            shown.append(e);
    }
    const int before = int(m_shown.size());
    mergeInto(
        this, m_shown, std::move(shown), [](const ConversationEntry &e) { return e.employeeId; },
        [this](int first, int last) { Q_EMIT dataChanged(index(first), index(last)); },
        [this](int first, int last) { beginInsertRows({}, first, last); }, [this] { endInsertRows(); },
        [this] { beginResetModel(); }, [this] { endResetModel(); });
    Q_UNUSED(before);
    Q_EMIT countChanged(); // the total may have changed even when the shown rows did not
}

const ConversationEntry *ConversationListModel::entry(const QString &employeeId) const
{
    // The search runs over m_all, not m_shown, so an entry hidden by the filter is still found.
    for (const ConversationEntry &e : m_all) {
        if (e.employeeId == employeeId)
            return &e;
    }
    return nullptr;
}

QVariantMap ConversationListModel::get(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= m_shown.size())
        return map;
    const auto names = roleNames();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return map;
}

} // namespace korvane::messaging
