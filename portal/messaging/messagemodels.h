#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace korvane::messaging {

/// One message as both sides show it.
struct Message {
    QString id;
    QString sender;
    QString body;
    QString createdUtc;
    bool read = false;
    bool hasAttachment = false;
    QString fileName;
    QString contentType;
    qint64 sizeBytes = 0;
    QString deleted; // "", "Message" or "Conversation"

    bool operator==(const Message &) const = default;
    static std::optional<Message> fromJson(const QJsonObject &object);
};

/// The messages of one conversation, oldest first. A refresh that brings the same messages changes
/// only the rows that differ, so the view keeps its place.
class MessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a conversation")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// Every entry except conversation markers (deleted-message markers count).
    Q_PROPERTY(int deletableCount READ deletableCount NOTIFY contentChanged)
    Q_PROPERTY(int attachmentCount READ attachmentCount NOTIFY contentChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SenderRole,
        BodyRole,
        CreatedRole,
        TimeRole,
        ReadRole,
        HasAttachmentRole,
        FileNameRole,
        ContentTypeRole,
        SizeBytesRole,
        SizeTextRole,
        DeletedRole,
        InlineImageRole,
        OwnRole,
    };

    MessagesModel(bool administratorSide, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMessages(QList<Message> messages);
    const QList<Message> &messages() const { return m_messages; }
    const Message *find(const QString &id) const;
    int deletableCount() const;
    int attachmentCount() const;
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();
    void contentChanged();

private:
    bool m_administratorSide;
    QList<Message> m_messages;
};

/// A file waiting in the composer.
struct ChosenFile {
    QString name;
    QString mimeType;
    qint64 size = 0;
    QByteArray bytes;  // chosen through the open dialog or pasted
    QString localPath; // dropped: streamed from the file when sent
};

/// The files chosen in a composer, in the order they were added.
class ChosenFilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a conversation")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, SizeRole, SizeTextRole, MimeTypeRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Adds a file; the refusal text when it is too large (nothing is added then).
    QString add(ChosenFile file);
    Q_INVOKABLE void remove(int row);
    void removeFirst();
    void clear();
    const QList<ChosenFile> &files() const { return m_files; }

Q_SIGNALS:
    void countChanged();

private:
    QList<ChosenFile> m_files;
};

/// One entry of the administrators' conversation list.
struct ConversationEntry {
    QString employeeId;
    QString employeeName;
    QString employeeEmail;
    int unreadForAdmin = 0;
    QString lastSender;
    QString lastBody;
    bool hasMessages = false;

    bool operator==(const ConversationEntry &) const = default;
    static std::optional<ConversationEntry> fromJson(const QJsonObject &object);
};

/// The administrators' conversations, filtered by a search on name or e-mail.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the messages section")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)

public:
    enum Role {
        EmployeeIdRole = Qt::UserRole + 1,
        NameRole,
        EmailRole,
        UnreadRole,
        PreviewRole,
        HasMessagesRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(QList<ConversationEntry> entries);
    void setFilter(const QString &query);
    int totalCount() const { return int(m_all.size()); }
    const ConversationEntry *entry(const QString &employeeId) const;
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    void apply();

    QList<ConversationEntry> m_all;
    QList<ConversationEntry> m_shown;
    QString m_filter;
};

} // namespace korvane::messaging
