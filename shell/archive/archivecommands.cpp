/*
 * Implements the archive-folder bridge commands on a shared ArchiveState and on archive.json
 * through m_file. Setting a folder, by path or through the picker, goes through adopt. adopt
 * checks the path, creates it, proves it writable and persists it, and only then updates the
 * shared state. freeSpace and writeFile get the folder from currentFolder and refuse when the
 * state is poisoned or no folder is chosen. Each failure is returned as a BridgeReply carrying its
 * text.
 */
#include "shell/archive/archivecommands.h"

#include "shell/archive/archivepath.h"
#include "shell/archive/filesystem.h"
#include "shell/archive/logging.h"
#include "shell/archive/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane::archive {

namespace {

const QString poisoned = QStringLiteral("archive state poisoned");

// One separator is added only when the folder lacks a trailing one; the pieces are joined with the
// native separator.
QString joinTarget(const QString &folder, const QStringList &pieces)
{
    QString target = folder;
    if (!target.endsWith(u'/') && !target.endsWith(QDir::separator()))
        target += QDir::separator();
    return target + pieces.join(QDir::separator());
}

// Returns the file's error text on failure, or an empty string once two bytes were written and
// flushed and the probe removed.
QString writeTestFile(const QString &folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(ArchiveCommands::writeTestFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (file.write("ok", 2) != 2 || !file.flush())
        return file.errorString();
    file.close();
    file.remove();
    return {};
}

} // namespace

ArchiveCommands::ArchiveCommands(ArchiveState &state, Environment environment)
    : m_state(state), m_env(std::move(environment)), m_file(m_env.dataFolder)
{
}

ArchiveCommands::~ArchiveCommands() = default;

const VolumeQuery &ArchiveCommands::volume() const
{
    // A VolumeQuery supplied through the environment, as tests do, is used first; otherwise the
    // member system query.
    return m_env.volume ? *m_env.volume : m_systemVolume;
}

// A missing or unreadable file, or a remembered path that is no longer a directory, leaves the
// state untouched. Unlike adopt, no write test is made here.
void ArchiveCommands::restoreAtStartup()
{
    const std::optional<QString> folder = m_file.read();
    if (!folder)
        return;
    if (!QFileInfo(*folder).isDir()) {
        qCDebug(lcArchive) << "remembered archive folder is gone:" << *folder;
        return;
    }
    m_state.replace(*folder);
}

BridgeReply ArchiveCommands::getFolder() const
{
    const ArchiveState::Snapshot snapshot = m_state.read();
    if (!snapshot.usable || !snapshot.folder)
        return BridgeReply::success(QJsonValue::Null);
    return BridgeReply::success(*snapshot.folder);
}

BridgeReply ArchiveCommands::setFolder(const QJsonObject &args)
{
    return adopt(args.value(QStringLiteral("folder")).toString());
}

QCoro::Task<BridgeReply> ArchiveCommands::chooseFolder()
{
    if (!m_env.picker)
        co_return BridgeReply::failure(QStringLiteral("no folder dialog available"));
    // m_alive is owned by this object, so the weak copy expires if the commands are destroyed
    // while the dialog is open. After that, no member may be touched.
    const std::weak_ptr<int> alive = m_alive;
    const FolderPicker::Picked picked = co_await m_env.picker->pickFolder(QString::fromUtf8(chooseFolderTitle));
    if (alive.expired())
        co_return BridgeReply::failure(QStringLiteral("the application is closing"));
    // Cancelling answers null, not an error, and keeps the current folder.
    if (picked.cancelled)
        co_return BridgeReply::success(QJsonValue::Null);
    if (!picked.error.isEmpty())
        co_return BridgeReply::failure(picked.error);
    co_return adopt(picked.path);
}

BridgeReply ArchiveCommands::clearFolder()
{
    // The file is cleared before the shared state, so a failed write leaves both unchanged.
    if (QString error = m_file.write(std::nullopt); !error.isEmpty())
        return BridgeReply::failure(error);
    if (!m_state.replace(std::nullopt))
        return BridgeReply::failure(poisoned);
    return BridgeReply::success(QJsonValue::Null);
}

BridgeReply ArchiveCommands::freeSpace() const
{
    const CurrentFolder current = currentFolder();
    if (!current.error.isEmpty())
        return BridgeReply::failure(current.error);
    const VolumeQuery::Answer answer = volume().freeSpace(current.folder);
    if (!answer.freeBytes)
        return BridgeReply::failure(answer.error);
    return BridgeReply::success(QJsonValue(qint64(*answer.freeBytes)));
}

BridgeReply ArchiveCommands::writeFile(const BridgeCall &call)
{
    if (!call.rawBody)
        return BridgeReply::failure(QStringLiteral("expected raw bytes"));
    const auto header = call.headers.constFind(QStringLiteral("x-archive-path"));
    if (header == call.headers.cend())
        return BridgeReply::failure(QStringLiteral("missing x-archive-path header"));
    const auto relative = archivepath::decode(header->toUtf8());
    if (!relative.ok())
        return BridgeReply::failure(relative.error);

    const CurrentFolder current = currentFolder();
    if (!current.error.isEmpty())
        return BridgeReply::failure(current.error);
    const auto pieces = archivepath::split(relative.value);
    if (!pieces.ok())
        return BridgeReply::failure(pieces.error);
    // The folder is copied out by currentFolder, so the space check and the write below run
    // without holding the state's lock.
    const QString target = joinTarget(current.folder, pieces.value);

    // Held once: a reference to the caller's bytes, never a copy.
    const QByteArray &body = *call.rawBody;
    const VolumeQuery::Answer space = volume().freeSpace(current.folder);
    if (!space.freeBytes)
        return BridgeReply::failure(space.error);
    // The body plus reserveBytes (2 GiB) must fit. With 3 GiB free, a 1.5 GiB body is refused, and
    // the message reports 3221225472 bytes as 3072 MB.
    if (*space.freeBytes < quint64(body.size()) + reserveBytes) {
        return BridgeReply::failure(QStringLiteral("not enough free space in the archive folder (%1 MB left)")
                                        .arg(*space.freeBytes / (quint64(1) << 20)));
    }

    const WriteOutcome outcome = writeFileSafely(target, body);
    if (!outcome.ok())
        return BridgeReply::failure(outcome.error);
    return BridgeReply::success(outcome.file.toJson());
}

ArchiveCommands::CurrentFolder ArchiveCommands::currentFolder() const
{
    const ArchiveState::Snapshot snapshot = m_state.read();
    if (!snapshot.usable)
        return {{}, poisoned};
    if (!snapshot.folder)
        return {{}, QStringLiteral("no archive folder chosen")};
    return {*snapshot.folder, {}};
}

BridgeReply ArchiveCommands::adopt(const QString &folder)
{
    // Each check must pass before the next, so a folder is persisted and adopted only once it
    // exists and a probe file could be written to it.
    if (!fs::isAbsolute(folder))
        return BridgeReply::failure(QStringLiteral("choose a full folder path"));
    if (QString error = fs::createDirectories(folder); !error.isEmpty())
        return BridgeReply::failure(QStringLiteral("cannot use that folder: ") + error);
    if (QString error = writeTestFile(folder); !error.isEmpty())
        return BridgeReply::failure(QStringLiteral("cannot write to that folder: ") + error);
    if (QString error = m_file.write(folder); !error.isEmpty())
        return BridgeReply::failure(error);
    if (!m_state.replace(folder))
        return BridgeReply::failure(poisoned);
    qCDebug(lcArchive) << "archive folder set to" << folder;
    return BridgeReply::success(folder);
}

} // namespace korvane::archive
