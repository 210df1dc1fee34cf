/*
 * Drives one support conversation for QML. It loads messages through a MessagingChannel into a
 * MessagesModel and polls while active. It sends text with any queued files, saves attachments to
 * disk, and lets administrators delete messages or the whole conversation. Setting a channel
 * rebuilds the model and reloads, and a generation counter makes reads started before a reload
 * drop their answers. Queued files wait in the ChosenFilesModel until sent, one multipart POST
 * each, with the text riding on the first. Every network step is a coroutine that checks a
 * QPointer to itself after each await, because the object may be destroyed while it waits.
 */
#include "portal/messaging/conversation.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/net/streamedsaver.h"
#include "portal/logging.h"
#include "portal/messaging/attachmentrules.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QMimeData>

namespace korvane::messaging {

namespace {

// Quotes a file name for a Content-Disposition parameter; the server reads it as UTF-8.
QByteArray quotedName(const QString &name)
{
    // Backslashes, quotes and CR/LF are dropped rather than escaped, which keeps the value one
    // quoted token on one header line.
    QByteArray bytes = name.toUtf8();
    bytes.replace('\\', "").replace('"', "").replace('\r', "").replace('\n', "");
    return '"' + bytes + '"';
}

QHttpMultiPart *formFor(const QString &body, const ChosenFile *file)
{
    // The caller takes ownership of the form; the devices are parented to it and go with it.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArrayLiteral("form-data; name=\"body\""));
    text.setBody(body.toUtf8());
    multi->append(text);
    if (file) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArrayLiteral("form-data; name=\"file\"; filename=") + quotedName(file->name));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file->mimeType.toLatin1());
        QIODevice *device = nullptr;
        if (!file->localPath.isEmpty()) {
            device = new QFile(file->localPath, multi); // streamed from the file as it is sent
        } else {
            auto *buffer = new QBuffer(multi);
            buffer->setData(file->bytes); // shares the bytes, no copy
            device = buffer;
        }
        // Opened before being attached, so the part can read from it while sending.
        device->open(QIODevice::ReadOnly);
        part.setBodyDevice(device);
        multi->append(part);
    }
    return multi;
}

QList<Message> readMessages(const QJsonArray &array)
{
    QList<Message> messages;
    for (const QJsonValue &value : array) {
        // Entries that fromJson rejects are skipped instead of failing the whole list.
        if (auto m = Message::fromJson(value.toObject()))
            messages.append(std::move(*m));
    }
    return messages;
}

} // namespace

Conversation::Conversation(QObject *parent) : QObject(parent), m_files(new ChosenFilesModel(this))
{
    // Polls every 8 seconds by default; setPollIntervalMs can change this.
    m_poll.setInterval(8000);
    // Each tick refreshes, which does nothing while a read is still out.
    connect(&m_poll, &QTimer::timeout, this, &Conversation::refresh);
}

void Conversation::setChannel(MessagingChannel *channel)
{
    if (m_channel == channel)
        return;
    // Removes every connection from the old channel to this object, so its signals no longer
    // reload this conversation.
    if (m_channel)
        disconnect(m_channel, nullptr, this, nullptr);
    m_channel = channel;
    // The old model is replaced by one built for the new channel's side, so messages from another
    // conversation never show.
    delete m_messages;
    m_messages = channel ? new MessagesModel(channel->administrator(), this) : nullptr;
    // A channel made in QML may get its client after it was handed over: read once it has one.
    if (auto *admin = qobject_cast<AdminChannel *>(channel)) {
        connect(admin, &AdminChannel::conversationChanged, this, &Conversation::reload);
        connect(admin, &AdminChannel::apiChanged, this, &Conversation::reload);
    }
    if (auto *employee = qobject_cast<EmployeeChannel *>(channel))
        connect(employee, &EmployeeChannel::sessionChanged, this, &Conversation::reload);
    Q_EMIT channelChanged();
    // Also loads at once, for a channel that already has its conversation.
    reload();
}

void Conversation::setContext(WindowContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

void Conversation::setPollIntervalMs(int ms)
{
    // Zero, negative and unchanged intervals are ignored.
    if (ms <= 0 || ms == m_poll.interval())
        return;
    m_poll.setInterval(ms);
    Q_EMIT pollChanged();
}

void Conversation::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // The active flag shares pollChanged with the interval.
    Q_EMIT pollChanged();
    updatePolling();
}

void Conversation::updatePolling()
{
    // Polls only while active with a conversation open. A running timer is left alone, because
    // starting it again would push back the next tick.
    const bool poll = m_active && m_channel && !m_channel->conversationId().isEmpty();
    if (poll && !m_poll.isActive())
        m_poll.start();
    else if (!poll)
        m_poll.stop();
}

void Conversation::setError(QString error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void Conversation::setSendError(QString error)
{
    if (m_sendError == error)
        return;
    m_sendError = std::move(error);
    // Both errors share errorChanged.
    Q_EMIT errorChanged();
}

void Conversation::setFileNotice(QString notice)
{
    if (m_fileNotice == notice)
        return;
    m_fileNotice = std::move(notice);
    Q_EMIT fileNoticeChanged();
}

void Conversation::clearFileNotice()
{
    setFileNotice({});
}

void Conversation::reload()
{
    // Bumping the generation makes any read still in flight drop its answer when it returns.
    ++m_generation;
    if (m_messages)
        m_messages->setMessages({});
    m_loaded = false;
    // Cleared so that refresh can start a new read even though the old one has not returned.
    m_reading = false;
    setError({});
    setSendError({});
    updatePolling();
    // With no conversation open, loading ends with an empty list and nothing is read.
    if (!m_channel || m_channel->conversationId().isEmpty()) {
        m_loading = false;
        Q_EMIT loadChanged();
        return;
    }
    m_loading = true;
    Q_EMIT loadChanged();
    runLoad(m_generation, true);
}

void Conversation::refresh()
{
    // Skipped while any read is out, so polls never stack up; reload clears the flag when it takes
    // over.
    if (!m_channel || m_channel->conversationId().isEmpty() || m_reading)
        return;
    runLoad(m_generation, false);
}

QCoro::Task<> Conversation::runLoad(int generation, bool visible)
{
    Q_UNUSED(visible);
    QPointer<Conversation> self(this);
    m_reading = true;
    // Read before the await, since the channel may change meanwhile.
    const QString fallback = m_channel->loadFallback();
    const ApiResponse response = co_await m_channel->get(m_channel->conversationPath());
    // An answer for an older generation is dropped, and m_reading stays as the newer load left it.
    if (!self || generation != m_generation)
        co_return;
    m_reading = false;
    const auto read = readArray(response, fallback, {}, {QStringLiteral("id")});
    if (m_loading) {
        m_loading = false;
        Q_EMIT loadChanged();
    }
    // A failed read sets the error and leaves the messages already shown in place.
    if (!read.ok()) {
        setError(read.error.message);
        co_return;
    }
    setError({});
    m_messages->setMessages(readMessages(*read.value));
    // loadChanged fires for the first successful read after each reload, not for every poll.
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadChanged();
    }
    Q_EMIT refreshed();
}

void Conversation::send(const QString &text)
{
    // Only one send at a time; pressing again while sending does nothing.
    if (m_sending || !m_channel || m_channel->conversationId().isEmpty())
        return;
    // Blank text with no files sends nothing; otherwise the text goes out trimmed.
    if (text.trimmed().isEmpty() && m_files->rowCount() == 0)
        return;
    // Everything goes to the conversation open when Send was pressed, even if another opens meanwhile.
    runSend(text.trimmed(), m_channel->conversationPath());
}

QCoro::Task<> Conversation::runSend(QString text, QString path)
{
    QPointer<Conversation> self(this);
    QPointer<MessagingChannel> channel = m_channel;
    const QString fallback = channel->sendFallback();
    m_sending = true;
    setSendError({});
    Q_EMIT sendingChanged();
    // Always at least one round, so text alone still makes one POST; three files make three POSTs.
    const int total = qMax(1, m_files->rowCount());
    bool ok = true;
    for (int i = 0; i < total; ++i) {
        // The first waiting file goes next; sent ones leave the composer, so a retry sends only the rest.
        std::optional<ChosenFile> file;
        if (m_files->rowCount() > 0)
            file = m_files->files().first();
        // Only the first POST carries the text; later ones carry only a file.
        const QString body = i == 0 ? text : QString();
        // Builds the progress line: 512 of 2048 bytes in the second of three rounds gives "Sending
        // 2 of 3 · 25%".
        MessagingChannel::Progress progress = [this, self, i, total](qint64 done, qint64 all) {
            if (!self)
                return;
            const int percent = all > 0 ? int(done * 100 / all) : 0;
            m_progress = QStringLiteral("Sending %1 of %2 · %3%").arg(i + 1).arg(total).arg(percent);
            Q_EMIT sendingChanged();
        };
        // Shows 0% before the upload begins.
        progress(0, 0);
        // Built before the co_await: g++ 12 mishandles temporaries inside co_await expressions.
        MessagingChannel::PartsFactory parts = [body, file] { return formFor(body, file ? &*file : nullptr); };
        const ApiResponse response = co_await channel->post(path, parts, progress);
        if (!self)
            co_return;
        // The first failure stops the loop, and files not yet sent stay in the composer.
        if (!response.ok()) {
            setSendError(response.reached() ? readErrorMessage(response, fallback) : fallback);
            ok = false;
            break;
        }
        if (i == 0)
            Q_EMIT textSent();
        // Only a sent file is removed, so the first waiting file is always the next one to go.
        if (file)
            m_files->removeFirst();
    }
    // Sending ends before the closing refresh. That refresh is skipped if the channel changed
    // meanwhile, since the new channel's reload reads for itself.
    m_sending = false;
    m_progress.clear();
    Q_EMIT sendingChanged();
    // Read again after a failure too: what did go out shows, and the composer holds only the rest.
    if (channel == m_channel)
        refresh();
    // ok is false if any POST failed.
    Q_EMIT sendFinished(ok);
}

QString Conversation::addBytes(const QString &name, const QByteArray &bytes, const QString &mimeType)
{
    ChosenFile file;
    // An empty name becomes "attachment".
    file.name = name.isEmpty() ? QStringLiteral("attachment") : name;
    file.size = bytes.size();
    file.bytes = bytes;
    // A given type is used as is; otherwise the first 4 KB and the name decide it.
    file.mimeType = mimeType.isEmpty() ? sniffMimeType(bytes.left(4096), file.name) : mimeType;
    // add returns an empty string when it accepts the file, which also clears any earlier notice;
    // otherwise it returns its refusal.
    const QString refusal = m_files->add(std::move(file));
    setFileNotice(refusal);
    return refusal;
}

QString Conversation::addPasted(const QString &name, const QString &mimeType, const QByteArray &bytes)
{
    // A generic or missing pasted name is replaced by a time-stamped one.
    return addBytes(pastedFileName(name, mimeType, QDateTime::currentMSecsSinceEpoch()), bytes,
                    pastedMimeType(mimeType));
}

void Conversation::addDroppedFiles(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        // Remote URLs and anything that is not a regular file are skipped without a notice.
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile())
            continue;
        // Refused by size before the file is opened; for example, a 30 MB file is over the 25 MB
        // limit.
        if (info.size() > MaxAttachmentBytes) {
            setFileNotice(tooLargeText(info.fileName()));
            continue;
        }
        // Opened only to sniff the first 4 KB; the contents are read again from localPath when the
        // file is sent.
        QFile f(info.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly)) {
            setFileNotice(QStringLiteral("%1 could not be read.").arg(info.fileName()));
            continue;
        }
        ChosenFile file;
        file.name = info.fileName();
        file.size = info.size();
        file.mimeType = sniffMimeType(f.read(4096), file.name);
        file.localPath = info.absoluteFilePath();
        // Each file replaces the notice, so after several files only the last outcome shows.
        setFileNotice(m_files->add(std::move(file)));
    }
}

bool Conversation::pasteFromClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!data)
        return false;
    // Local file URLs take precedence over image data, so a copied file is attached as itself.
    if (data->hasUrls()) {
        QList<QUrl> local;
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                local.append(url);
        }
        if (!local.isEmpty()) {
            addDroppedFiles(local);
            return true;
        }
    }
    // Image data is re-encoded as PNG whatever its source format, and added without a name so it
    // gets a pasted name.
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return false;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        addPasted(QString(), QStringLiteral("image/png"), png);
        return true;
    }
    return false;
}

void Conversation::chooseFiles()
{
    // The file dialog runs through the window's bridge; without one nothing can be picked.
    if (!m_context || !m_context->bridge()) {
        setFileNotice(QStringLiteral("Files can be attached only inside the desktop app."));
        return;
    }
    runChoose();
}

QCoro::Task<> Conversation::runChoose()
{
    QPointer<Conversation> self(this);
    Bridge *bridge = m_context->bridge();
    QJsonArray filters;
    filters.append(QStringLiteral("All files (*)"));
    QJsonObject args;
    args.insert(QStringLiteral("title"), QStringLiteral("Attach files"));
    args.insert(QStringLiteral("filters"), filters);
    // The dialog is given the limit so it can refuse larger files itself.
    args.insert(QStringLiteral("maxBytes"), double(MaxAttachmentBytes));
    BridgeCall call;
    call.command = QStringLiteral("file_open_dialog");
    call.args = args;
    const BridgeReply reply = co_await bridge->invoke(call);
    if (!self)
        co_return;
    // An error of the form "x.iso is larger than …" is rewritten into tooLargeText, using the part
    // before the marker as the name. Any other error is shown unchanged.
    if (!reply.ok) {
        // The dialog refuses a larger file by itself; its own text names the size in our words.
        setFileNotice(reply.error.contains(QStringLiteral(" is larger than "))
                          ? tooLargeText(reply.error.section(QStringLiteral(" is larger than "), 0, 0))
                          : reply.error);
        co_return;
    }
    if (reply.value.isNull())
        co_return; // cancelled
    const QJsonObject chosen = reply.value.toObject();
    // The bytes arrive as base64; the decode result tests false when the text is not valid base64.
    const auto bytes = QByteArray::fromBase64Encoding(chosen.value(QStringLiteral("bytes")).toString().toLatin1());
    if (!bytes) {
        setFileNotice(QStringLiteral("The file could not be read."));
        co_return;
    }
    // No type is passed, so it is sniffed from the content and the chosen name.
    addBytes(chosen.value(QStringLiteral("name")).toString(), *bytes);
}

void Conversation::setDownload(const QString &messageId, const QString &state)
{
    // An empty state removes the entry, so the message shows no download state at all.
    if (state.isEmpty())
        m_downloads.remove(messageId);
    else
        m_downloads.insert(messageId, state);
    Q_EMIT downloadsChanged();
}

void Conversation::download(const QString &messageId)
{
    // A download already in progress is not started twice; a failed one or one with no state can
    // be started again.
    if (!m_channel || m_downloads.value(messageId).toString() == QStringLiteral("downloading"))
        return;
    runDownload(messageId);
}

QCoro::Task<> Conversation::runDownload(QString messageId)
{
    QPointer<Conversation> self(this);
    QPointer<MessagingChannel> channel = m_channel;
    const Message *message = m_messages->find(messageId);
    if (!message || !m_context || !m_context->bridge()) {
        setDownload(messageId, QStringLiteral("failed"));
        co_return;
    }
    // The stored name goes through safeFileName before it is suggested, so "../CON.txt" is offered
    // as "_CON.txt".
    const QString name = safeFileName(message->fileName);
    const QString extension = QFileInfo(name).suffix();
    QJsonArray filters;
    // A filter for the file's own extension comes first, such as "PDF files (*.pdf)", then all
    // files.
    if (!extension.isEmpty())
        filters.append(QStringLiteral("%1 files (*.%2)").arg(extension.toUpper(), extension));
    filters.append(QStringLiteral("All files (*)"));
    // Marked as downloading before the dialog opens, so a second click is ignored while the dialog
    // is up.
    setDownload(messageId, QStringLiteral("downloading"));
    QJsonObject args;
    args.insert(QStringLiteral("title"), QStringLiteral("Save attachment"));
    args.insert(QStringLiteral("suggestedName"), name);
    args.insert(QStringLiteral("filters"), filters);
    BridgeCall call;
    call.command = QStringLiteral("file_save_dialog");
    call.args = args;
    const BridgeReply chosen = co_await m_context->bridge()->invoke(call);
    if (!self)
        co_return;
    const QString path = chosen.ok ? chosen.value.toObject().value(QStringLiteral("path")).toString() : QString();
    if (path.isEmpty() || !channel) {
        // After a successful dialog, an empty path or a lost channel just clears the state; a
        // bridge error marks the download failed.
        setDownload(messageId, chosen.ok ? QString() : QStringLiteral("failed"));
        co_return;
    }
    // Shared with the sink, which writes each chunk as it arrives.
    auto saver = std::make_shared<StreamedSaver>();
    QString error;
    if (!saver->open(path, &error)) {
        setFileNotice(error);
        setDownload(messageId, QStringLiteral("failed"));
        co_return;
    }
    // A single progress value for the view, reset for this download.
    m_downloadProgress = 0;
    MessagingChannel::Progress progress = [this, self](qint64 done, qint64 total) {
        if (self && total > 0) {
            // A fraction from 0 to 1; calls without a known total leave it unchanged.
            m_downloadProgress = double(done) / double(total);
            Q_EMIT downloadsChanged();
        }
    };
    MessagingChannel::Sink sink = [saver](const QByteArray &chunk) {
        QString ignored;
        // A false result from write stops the call.
        return saver->write(chunk, &ignored);
    };
    const QString attachment = channel->attachmentPath(messageId);
    const ApiResponse response = co_await channel->get(attachment, progress, sink);
    // If this object is gone, the partial file is discarded.
    if (!self) {
        saver->cancel();
        co_return;
    }
    // A failed response and a failed commit both discard the partial file; only the status goes to
    // the log.
    if (!response.ok() || !saver->commit(&error)) {
        saver->cancel();
        qCInfo(lcPortal) << "attachment download failed with status" << response.status;
        setDownload(messageId, QStringLiteral("failed"));
        co_return;
    }
    // Success clears the state.
    setDownload(messageId, QString());
}

void Conversation::deleteMessage(const QString &messageId)
{
    // Only an administrator channel can delete.
    if (m_channel && m_channel->administrator())
        runDeleteMessage(messageId);
}

QCoro::Task<> Conversation::runDeleteMessage(QString messageId)
{
    QPointer<Conversation> self(this);
    // The message id is percent-encoded as one path segment under the conversation.
    const QString path = m_channel->conversationPath() + QStringLiteral("/messages/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(messageId));
    const ApiResponse response = co_await m_channel->remove(path);
    if (!self)
        co_return;
    // Another administrator may have deleted it first: the result is the same.
    if (response.ok() || (response.reached() && response.status == 409)) {
        // Reads the conversation again so the list shows the result.
        refresh();
        Q_EMIT deleteFinished(true, QStringLiteral("Message deleted. Both you and the employee now see “Message deleted "
                                                   "by administrator” in its place."));
        co_return;
    }
    static const QString Fallback = QStringLiteral("Failed to delete the message.");
    // A refusal the server explains shows its message; an unreachable server gets the fallback.
    Q_EMIT deleteFinished(false, response.reached() ? readErrorMessage(response, Fallback) : Fallback);
}

void Conversation::deleteConversation()
{
    if (m_channel && m_channel->administrator() && !m_channel->conversationId().isEmpty())
        runDeleteConversation();
}

QCoro::Task<> Conversation::runDeleteConversation()
{
    QPointer<Conversation> self(this);
    const ApiResponse response = co_await m_channel->remove(m_channel->conversationPath());
    if (!self)
        co_return;
    static const QString Fallback = QStringLiteral("Failed to delete the conversation.");
    // Any failure, including an unreadable body, is reported through deleteFinished with false.
    const auto read = readObject(response, Fallback);
    if (!read.ok()) {
        Q_EMIT deleteFinished(false, read.error.message);
        co_return;
    }
    refresh();
    const QJsonObject answer = *read.value;
    // Only the outcome "Deleted" reports the counts; any other outcome is reported as nothing to
    // delete.
    if (answer.value(QStringLiteral("outcome")).toString() == QStringLiteral("Deleted"))
        Q_EMIT deleteFinished(true, QStringLiteral("Conversation deleted: %1 message(s) and %2 attachment(s) removed.")
                                        .arg(answer.value(QStringLiteral("messagesRemoved")).toInt())
                                        .arg(answer.value(QStringLiteral("attachmentsRemoved")).toInt()));
    else
        Q_EMIT deleteFinished(true, QStringLiteral("There was nothing to delete."));
}

} // namespace korvane::messaging
