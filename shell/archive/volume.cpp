#include "shell/archive/volume.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/statvfs.h>
#endif

namespace korvane::archive {

namespace {

// QStorageInfo only says that it failed; ask the system once more for the reason.
QString failureReason(const QString &path)
{
#ifndef Q_OS_WIN
    struct statvfs info;
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return qt_error_string(errno);
#else
    Q_UNUSED(path);
#endif
    return QStringLiteral("cannot read the free space of that volume");
}

} // namespace

VolumeQuery::Answer SystemVolumeQuery::freeSpace(const QString &path) const
{
    // The volume is found from the path, which need not exist yet (a write recreates a deleted
    // archive folder): measure the nearest existing ancestor.
    QFileInfo existing(path);
    while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
        existing.setFile(existing.absolutePath());
    const QStorageInfo storage(existing.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return {std::nullopt, failureReason(existing.absoluteFilePath())};
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return {std::nullopt, failureReason(existing.absoluteFilePath())};
    return {quint64(available), {}};
}

} // namespace korvane::archive
