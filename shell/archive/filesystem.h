#pragma once

#include <QByteArrayView>
#include <QString>

namespace korvane::archive::fs {

/// Thin wrappers over the system calls the archive needs where Qt gives no error description or no
/// durability guarantee. Each returns the system's error description, or an empty string on success.

/// Whether `path` is absolute by this system's rules (a Qt resource path such as ":/x" is not).
bool isAbsolute(const QString &path);

/// Creates `path` and any missing parents; an existing directory is fine.
QString createDirectories(const QString &path);

/// Creates or truncates `path`, writes `bytes` in one sequential write and flushes them to the disk.
QString writeDurably(const QString &path, QByteArrayView bytes);

/// Renames `from` onto `to`, atomically replacing an existing `to`.
QString replaceFile(const QString &from, const QString &to);

/// Best effort: makes a completed rename inside `directory` survive a power loss.
void syncDirectory(const QString &directory);

} // namespace korvane::archive::fs
