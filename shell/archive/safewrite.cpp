#include "shell/archive/safewrite.h"

#include "shell/archive/filesystem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace korvane::archive {

namespace {
// Large enough that system calls cost nothing next to hashing, small next to any body.
constexpr qint64 readChunkBytes = qint64(256) << 10;
}

QJsonObject WrittenFile::toJson() const
{
    return QJsonObject{{QStringLiteral("size"), QJsonValue(qint64(size))},
                       {QStringLiteral("sha256"), QString::fromLatin1(sha256Hex)},
                       {QStringLiteral("path"), path}};
}

WriteOutcome readBack(const QString &path)
{
    WriteOutcome out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        out.error = file.errorString();
        return out;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto chunk = std::make_unique<char[]>(readChunkBytes);
    quint64 total = 0;
    for (;;) {
        const qint64 n = file.read(chunk.get(), readChunkBytes);
        if (n < 0) {
            out.error = file.errorString();
            return out;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.get(), n));
        total += quint64(n);
    }
    out.file = {total, hash.result().toHex(), path};
    return out;
}

WriteOutcome writeFileSafely(const QString &target, QByteArrayView body)
{
    WriteOutcome out;
    const QString directory = QFileInfo(target).path();
    if (QString error = fs::createDirectories(directory); !error.isEmpty()) {
        out.error = error;
        return out;
    }
    // A leftover .part from an interrupted write is simply overwritten here.
    const QString part = target + QStringLiteral(".part");
    if (QString error = fs::writeDurably(part, body); !error.isEmpty()) {
        out.error = error;
        return out;
    }
    if (QString error = fs::replaceFile(part, target); !error.isEmpty()) {
        QFile::remove(part);
        out.error = error;
        return out;
    }
    // The new name must be on the disk too before success is reported: the caller then tells the
    // server that the file is saved, and the server eventually deletes its copy.
    fs::syncDirectory(directory);
    return readBack(target);
}

} // namespace korvane::archive
