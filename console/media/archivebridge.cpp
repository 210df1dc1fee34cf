/*
 * Runs the desktop app's archive and autostart commands: each public method builds a BridgeCall
 * naming one command, sends it through call, and turns the JSON reply into a typed Result. call
 * fails with NeedsDesktopApp when no bridge was given, and turns a failed reply into its own
 * message or, when that is empty, a message naming the command.
 */
#include "console/media/archivebridge.h"

#include "console/media/archivepath.h"

namespace korvane::media {

namespace {
BridgeCall command(const QString &name)
{
    // A bare request: only the command name is set, no arguments, headers or body.
    BridgeCall call;
    call.command = name;
    return call;
}

Result<std::optional<QString>> optionalText(const Result<QJsonValue> &reply)
{
    if (!reply.ok())
        return Result<std::optional<QString>>::failure(reply.error);
    // A reply that is not a string, such as null, becomes an empty optional rather than a failure.
    return Result<std::optional<QString>>::success(reply.value->isString() ? std::optional(reply.value->toString())
                                                                          : std::nullopt);
}

Result<bool> boolean(const Result<QJsonValue> &reply)
{
    // A reply that is not a boolean reads as false.
    return reply.ok() ? Result<bool>::success(reply.value->toBool()) : Result<bool>::failure(reply.error);
}
} // namespace

QCoro::Task<Result<QJsonValue>> ArchiveBridge::call(BridgeCall call)
{
    if (!m_bridge)
        co_return Result<QJsonValue>::failure(NeedsDesktopApp);
    // The name is kept before the call is moved into invoke, for the fallback message.
    const QString command = call.command;
    const BridgeReply reply = co_await m_bridge->invoke(std::move(call));
    if (reply.ok)
        co_return Result<QJsonValue>::success(reply.value);
    co_return Result<QJsonValue>::failure(reply.error.isEmpty()
                                              ? QStringLiteral("the desktop app could not run %1").arg(command)
                                              : reply.error);
}

QCoro::Task<Result<std::optional<QString>>> ArchiveBridge::getFolder()
{
    co_return optionalText(co_await call(command(QStringLiteral("archive_get_folder"))));
}

QCoro::Task<Result<std::optional<QString>>> ArchiveBridge::chooseFolder()
{
    co_return optionalText(co_await call(command(QStringLiteral("archive_choose_folder"))));
}

QCoro::Task<Result<Done>> ArchiveBridge::clearFolder()
{
    const Result<QJsonValue> reply = co_await call(command(QStringLiteral("archive_clear_folder")));
    co_return reply.ok() ? Result<Done>::success({}) : Result<Done>::failure(reply.error);
}

QCoro::Task<Result<QJsonValue>> ArchiveBridge::freeSpace()
{
    co_return co_await call(command(QStringLiteral("archive_free_space")));
}

QCoro::Task<Result<QString>> ArchiveBridge::deviceName()
{
    const Result<QJsonValue> reply = co_await call(command(QStringLiteral("device_name")));
    // A reply that is not a string gives an empty name.
    co_return reply.ok() ? Result<QString>::success(reply.value->toString()) : Result<QString>::failure(reply.error);
}

QCoro::Task<Result<qint64>> ArchiveBridge::writeFile(QString path, QByteArray bytes)
{
    BridgeCall request = command(QStringLiteral("archive_write_file"));
    request.rawBody = std::move(bytes);
    // The path travels percent-encoded in a header, so "/" arrives as %2F, while the body carries
    // the raw bytes.
    request.headers.insert(QStringLiteral("x-archive-path"), QString::fromLatin1(encodeUriComponent(path)));
    // Checked here so the missing-app message is returned as is; through call it would gain
    // WritePrefix.
    if (!available())
        co_return Result<qint64>::failure(NeedsDesktopApp);
    const Result<QJsonValue> reply = co_await call(std::move(request));
    if (!reply.ok())
        co_return Result<qint64>::failure(WritePrefix + reply.error);
    // A reply without a numeric size yields -1.
    co_return Result<qint64>::success(reply.value->toObject().value(QLatin1String("size")).toInteger(-1));
}

QCoro::Task<Result<bool>> ArchiveBridge::autostartEnabled()
{
    co_return boolean(co_await call(command(QStringLiteral("autostart_get"))));
}

QCoro::Task<Result<bool>> ArchiveBridge::setAutostart(bool enabled)
{
    BridgeCall request = command(QStringLiteral("autostart_set"));
    request.args.insert(QStringLiteral("enabled"), enabled);
    co_return boolean(co_await call(std::move(request)));
}

} // namespace korvane::media
