#pragma once

#include "console/core/windowcontext.h"
#include "portal/messaging/messagemodels.h"
#include "portal/messaging/messagingchannel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::messaging {

/// One open support conversation with its composer, for either side: the messages (polled), the files
/// waiting to go, sending one message per file, attachment downloads and, for administrators holding
/// DeleteMessages, deletions.
class Conversation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::messaging::MessagingChannel *channel READ channel WRITE setChannel NOTIFY channelChanged REQUIRED)
    Q_PROPERTY(korvane::WindowContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(korvane::messaging::MessagesModel *messages READ messages NOTIFY channelChanged)
    Q_PROPERTY(korvane::messaging::ChosenFilesModel *files READ files CONSTANT)
    Q_PROPERTY(int pollIntervalMs READ pollIntervalMs WRITE setPollIntervalMs NOTIFY pollChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY pollChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY sendingChanged)
    Q_PROPERTY(QString fileNotice READ fileNotice NOTIFY fileNoticeChanged)
    /// messageId → "downloading" | "failed"; the download bar's fraction in downloadProgress.
    Q_PROPERTY(QVariantMap downloads READ downloads NOTIFY downloadsChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadsChanged)

public:
    explicit Conversation(QObject *parent = nullptr);

    MessagingChannel *channel() const { return m_channel; }
    void setChannel(MessagingChannel *channel);
    WindowContext *context() const { return m_context; }
    void setContext(WindowContext *context);
    MessagesModel *messages() const { return m_messages; }
    ChosenFilesModel *files() const { return m_files; }
    int pollIntervalMs() const { return m_poll.interval(); }
    void setPollIntervalMs(int ms);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    /// A failed send's message stays until the next send; a failed read's until the next good read.
    QString errorText() const { return m_sendError.isEmpty() ? m_error : m_sendError; }
    bool sending() const { return m_sending; }
    QString progressText() const { return m_progress; }
    QString fileNotice() const { return m_fileNotice; }
    QVariantMap downloads() const { return m_downloads; }
    double downloadProgress() const { return m_downloadProgress; }

    /// Forgets what was shown and reads the open conversation (visible "Loading…").
    Q_INVOKABLE void reload();
    /// Reads the conversation again without the loading state (polls, after sending).
    Q_INVOKABLE void refresh();
    /// Sends the text and the chosen files; `sent` tells the view to empty its text box.
    Q_INVOKABLE void send(const QString &text);
    /// Opens the file dialog and adds the chosen file.
    Q_INVOKABLE void chooseFiles();
    /// Adds dropped local files (each read within the size limit).
    Q_INVOKABLE void addDroppedFiles(const QList<QUrl> &urls);
    /// Adds the files or picture on the clipboard; false when it holds neither (the text box pastes).
    Q_INVOKABLE bool pasteFromClipboard();
    Q_INVOKABLE void clearFileNotice();
    /// Saves an attachment where the user chooses, under its (made safe) name.
    Q_INVOKABLE void download(const QString &messageId);
    /// Deletions; each ends with deleteFinished(ok, text): the notice on success, the error otherwise.
    Q_INVOKABLE void deleteMessage(const QString &messageId);
    Q_INVOKABLE void deleteConversation();

    /// Adds a file that arrived as bytes (open dialog, clipboard); the refusal text or "".
    QString addBytes(const QString &name, const QByteArray &bytes, const QString &mimeType = QString());
    /// Adds a pasted file with the pasted-name rule.
    QString addPasted(const QString &name, const QString &mimeType, const QByteArray &bytes);

Q_SIGNALS:
    void channelChanged();
    void contextChanged();
    void pollChanged();
    void loadChanged();
    void errorChanged();
    void sendingChanged();
    void fileNoticeChanged();
    void downloadsChanged();
    /// The text went with the first message: the view empties its box.
    void textSent();
    /// A send ended (after the conversation was read again).
    void sendFinished(bool ok);
    /// The conversation was read; the view scrolls to the newest.
    void refreshed();
    void deleteFinished(bool ok, const QString &text);

private:
    QCoro::Task<> runLoad(int generation, bool visible);
    QCoro::Task<> runSend(QString text, QString path);
    QCoro::Task<> runChoose();
    QCoro::Task<> runDownload(QString messageId);
    QCoro::Task<> runDeleteMessage(QString messageId);
    QCoro::Task<> runDeleteConversation();
    void setError(QString error);
    void setSendError(QString error);
    void setFileNotice(QString notice);
    void setDownload(const QString &messageId, const QString &state);
    void updatePolling();

    QPointer<MessagingChannel> m_channel;
    QPointer<WindowContext> m_context;
    MessagesModel *m_messages = nullptr;
    ChosenFilesModel *m_files;
    QTimer m_poll;
    bool m_active = true;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_reading = false;
    int m_generation = 0;
    QString m_error;
    QString m_sendError;
    bool m_sending = false;
    QString m_progress;
    QString m_fileNotice;
    QVariantMap m_downloads;
    double m_downloadProgress = 0;
};

} // namespace korvane::messaging
