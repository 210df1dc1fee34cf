/*
 * Provides path conversion, directory creation, a durable write, an atomic rename and a directory
 * sync, with a Windows and a POSIX build of each of the last three. Every reporting call returns
 * the system's error text or an empty string. The write, rename and sync are meant to be called in
 * that order so a renamed file and its name both reach the disk.
 */
#include "shell/archive/filesystem.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvane::archive::fs {

namespace {

// Windows gets a wide string with backslashes; elsewhere the path goes through the local 8-bit
// encoding of QFile::encodeName.
std::filesystem::path toNativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

#ifdef Q_OS_WIN
QString lastErrorText()
{
    return qt_error_string(int(GetLastError()));
}

std::wstring toWide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
#else
QString errnoText(int error)
{
    return qt_error_string(error);
}
#endif

} // namespace

bool isAbsolute(const QString &path)
{
    return !path.isEmpty() && toNativePath(path).is_absolute();
}

QString createDirectories(const QString &path)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing; an existing directory gives no
    // error.
    std::filesystem::create_directories(toNativePath(path), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

#ifdef Q_OS_WIN

QString writeDurably(const QString &path, QByteArrayView bytes)
{
    // Share mode 0 opens the file exclusively while it is written; CREATE_ALWAYS truncates an
    // existing file.
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastErrorText();
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // WriteFile counts in DWORDs, so each call asks for at most 1 GiB; a 3 GiB body needs at
        // least three calls.
        const DWORD chunk = DWORD(std::min<qsizetype>(left, qsizetype(1) << 30));
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr)) {
            // The error text is taken before CloseHandle, which may change the last error.
            const QString error = lastErrorText();
            CloseHandle(file);
            return error;
        }
        next += written;
        left -= written;
    }
    // The data must be on the disk before the caller renames this file over the target.
    if (!FlushFileBuffers(file)) {
        const QString error = lastErrorText();
        CloseHandle(file);
        return error;
    }
    if (!CloseHandle(file))
        return lastErrorText();
    return {};
}

QString replaceFile(const QString &from, const QString &to)
{
    if (!MoveFileExW(toWide(from).c_str(), toWide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastErrorText();
    return {};
}

void syncDirectory(const QString &)
{
    // MOVEFILE_WRITE_THROUGH already returns only once the rename is on the disk.
}

#else

QString writeDurably(const QString &path, QByteArrayView bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC discards older contents; the 0666 mode is narrowed by the process umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errnoText(errno);
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One pass from start to end; write(2) may take less than asked, so continue where it stopped.
        const ssize_t written = ::write(fd, next, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (written < 0) {
            // A write interrupted by a signal is retried from the same position.
            if (errno == EINTR)
                continue;
            // errno is saved first because close may overwrite it.
            const int error = errno;
            ::close(fd);
            return errnoText(error);
        }
        next += written;
        left -= written;
    }
    // A zero-length body skips the loop but is still synced, leaving an empty file on the disk.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return errnoText(error);
    }
    if (::close(fd) != 0)
        return errnoText(errno);
    return {};
}

QString replaceFile(const QString &from, const QString &to)
{
    // rename(2) replaces the target atomically: a reader sees the old file or the new one, never a
    // mixture. (QFile::rename refuses to overwrite, so it is no use here.)
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errnoText(errno);
    return {};
}

void syncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures are ignored: the rename has already succeeded, and this step only adds durability.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#endif

} // namespace korvane::archive::fs
