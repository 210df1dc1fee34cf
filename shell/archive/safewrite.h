#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

namespace korvane::archive {

/// What was really written: read back from the disk after the rename.
struct WrittenFile {
    quint64 size = 0;
    QByteArray sha256Hex; ///< 64 lowercase hexadecimal digits
    QString path;

    /// The bridge result object: `size`, `sha256`, `path`.
    QJsonObject toJson() const;
};

struct WriteOutcome {
    WrittenFile file;
    QString error; ///< the system's description; empty on success
    bool ok() const { return error.isEmpty(); }
};

/// Replaces `target` with `body` so that a crash at any moment leaves either the old file or the
/// complete new one: missing parents are created, the body goes to `<target>.part` and is flushed to
/// the disk, and only then renamed over the target. The result is read back from the disk.
WriteOutcome writeFileSafely(const QString &target, QByteArrayView body);

/// Size and SHA-256 of a file, read in fixed-size chunks so that large files never sit in memory.
WriteOutcome readBack(const QString &path);

} // namespace korvane::archive
