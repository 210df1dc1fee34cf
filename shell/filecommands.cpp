/*
 * Implements the file dialog bridge commands on top of a FilePicker. The save command returns only
 * a chosen path; the open command picks a file and hands it to readChosenFile, which enforces a
 * size limit and returns the contents base64-encoded. A cancel in either dialog is a success whose
 * value is null.
 */
#include "shell/filecommands.h"

#include "shell/filepicker.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace korvane::shell {

namespace {

// The largest file a screen may ask for: every byte travels through memory and base64.
constexpr qint64 MaxOpenBytes = 64LL * 1024 * 1024;

// A missing or non-array filters value gives an empty list; non-string and empty entries are
// skipped.
QStringList filtersOf(const QJsonObject &args)
{
    QStringList filters;
    const QJsonArray list = args.value(QStringLiteral("filters")).toArray();
    for (const QJsonValue &filter : list) {
        if (filter.isString() && !filter.toString().isEmpty())
            filters.append(filter.toString());
    }
    return filters;
}

// Three significant digits: 67108864 bytes gives "64", and 1572864 gives "1.5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 3);
}

} // namespace

QCoro::Task<BridgeReply> fileSaveDialog(FilePicker &picker, QJsonObject args)
{
    const QString title = args.value(QStringLiteral("title")).toString(QStringLiteral("Save"));
    // Only a name is suggested: a folder part from the caller would choose the folder for the user.
    const QString suggested = QFileInfo(args.value(QStringLiteral("suggestedName")).toString()).fileName();
    const auto path = co_await picker.chooseSaveFile(title, suggested, filtersOf(args));
    if (!path)
        co_return BridgeReply::success(QJsonValue::Null);
    co_return BridgeReply::success(QJsonObject{{QStringLiteral("path"), *path}});
}

QCoro::Task<BridgeReply> fileOpenDialog(FilePicker &picker, QJsonObject args)
{
    const QString title = args.value(QStringLiteral("title")).toString(QStringLiteral("Open"));
    qint64 maxBytes = MaxOpenBytes;
    const QJsonValue limit = args.value(QStringLiteral("maxBytes"));
    // Non-numbers and values of zero or less keep the default; larger values are capped at 64 MiB
    // and truncated, so 1000.7 becomes 1000.
    if (limit.isDouble() && limit.toDouble() > 0)
        maxBytes = std::min<qint64>(MaxOpenBytes, qint64(limit.toDouble()));
    const auto path = co_await picker.chooseOpenFile(title, filtersOf(args));
    if (!path)
        co_return BridgeReply::success(QJsonValue::Null);
    co_return readChosenFile(*path, maxBytes);
}

BridgeReply readChosenFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly))
        return BridgeReply::failure(file.errorString());
    // The reported size lets an oversized file be refused before any byte is read.
    if (file.size() > maxBytes)
        return BridgeReply::failure(
            QStringLiteral("%1 is larger than %2 MB.").arg(name, megabytes(maxBytes)));
    // Read one byte past the limit: a file that grew since its size was read is refused too.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return BridgeReply::failure(
            QStringLiteral("%1 is larger than %2 MB.").arg(name, megabytes(maxBytes)));
    // A read failure shows up only in error(), so it is checked after the size test.
    if (file.error() != QFileDevice::NoError)
        return BridgeReply::failure(file.errorString());
    // Base64 text is pure ASCII, so Latin-1 conversion keeps it exactly.
    return BridgeReply::success(QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), double(bytes.size())},
        {QStringLiteral("bytes"), QString::fromLatin1(bytes.toBase64())},
    });
}

} // namespace korvane::shell
