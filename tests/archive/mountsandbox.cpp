/*
 * Moves the test process into its own mount namespace and mounts an empty read-only tmpfs over a
 * directory there, so that writes into it fail with a read-only error. enterPrivateMountNamespace
 * must run first: it records success in namespaceEntered, and mountReadOnly and unmount do nothing
 * real until that is true. On systems other than Linux, entering reports false, mounting returns
 * an error text and unmounting does nothing.
 */
#include "mountsandbox.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace korvane::archive::testsupport {

namespace {

bool namespaceEntered = false;

#ifdef Q_OS_LINUX
bool writeProcFile(const char *path, const QByteArray &content)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

bool unshareMounts()
{
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        return true;
    // Without the right to do that directly, a user namespace in which we are root grants it.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // The kernel refuses an unprivileged gid_map write until setgroups is denied, so this runs
    // first; its own result is not checked.
    writeProcFile("/proc/self/setgroups", "deny");
    return writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
           && writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
}
#endif

} // namespace

bool enterPrivateMountNamespace()
{
#ifdef Q_OS_LINUX
    if (!unshareMounts())
        return false;
    // Without this, mounts made here could propagate back to the machine's own namespace.
    namespaceEntered = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
#endif
    return namespaceEntered;
}

QString mountReadOnly(const QString &dir)
{
#ifdef Q_OS_LINUX
    if (!namespaceEntered)
        return QStringLiteral("no private mount namespace");
    // The 1 MiB size is only a cap, because the mount is read-only and stays empty; creating a
    // file inside then fails with EROFS.
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_RDONLY, "size=1m") != 0)
        return qt_error_string(errno);
    return {};
#else
    Q_UNUSED(dir);
    return QStringLiteral("not supported on this system");
#endif
}

void unmount(const QString &dir)
{
#ifdef Q_OS_LINUX
    if (namespaceEntered)
        ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
#else
    Q_UNUSED(dir);
#endif
}

} // namespace korvane::archive::testsupport
