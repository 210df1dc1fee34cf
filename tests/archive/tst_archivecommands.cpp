/*
 * Tests the archive bridge commands for choosing, remembering, clearing and measuring an archive
 * folder and for writing files into it, using a temporary home, a fake volume and a fake folder
 * picker. Each test builds a Shell, which owns one ArchiveState and the ArchiveCommands bound to
 * it, and can rebuild both to check what survives a restart through archive.json. Folder changes
 * are checked in the reply, in getFolder and in the bytes of archive.json. Writes are checked for
 * their result object, the bytes on disk and the absence of leftover .part files. main enters a
 * private mount namespace before Qt starts, so that one test can use a read-only mount.
 */
#include "mountsandbox.h"
#include "shell/archive/archivecommands.h"
#include "shell/archive/archivejson.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <stdexcept>

using namespace korvane;
using namespace korvane::archive;

namespace {

constexpr quint64 MiB = quint64(1) << 20;
constexpr quint64 GiB = quint64(1) << 30;
// The error text every command except getFolder is expected to return once a holder has thrown
// inside the state lock.
const QString poisoned = QStringLiteral("archive state poisoned");

// Returns whatever answer holds and records the path it was asked about, so tests can check which
// folder was measured; lastPath is mutable because freeSpace is const. The default 500 GiB is
// enough for every write that does not set its own answer.
class FakeVolume final : public VolumeQuery {
public:
    Answer answer{quint64(500) * GiB, {}};
    Answer freeSpace(const QString &path) const override
    {
        lastPath = path;
        return answer;
    }
    mutable QString lastPath;
};

class FakePicker final : public FolderPicker {
public:
    // The fields are {cancelled, path, error}, as chooseFolder fills them, so by default the
    // picker reports a cancelled dialog.
    Picked next{true, {}, {}};
    QString lastTitle;
    QCoro::Task<Picked> pickFolder(QString title) override
    {
        lastTitle = title;
        co_return next;
    }
};

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A null path leaves out the x-archive-path header and std::nullopt leaves out the raw body;
// refusedWrites uses both to reach those errors.
BridgeCall writeCall(const QString &path, std::optional<QByteArray> body)
{
    BridgeCall call;
    call.command = QStringLiteral("archive_write_file");
    call.rawBody = std::move(body);
    if (!path.isNull())
        call.headers.insert(QStringLiteral("x-archive-path"), path);
    return call;
}

/// One shell's worth of archive state over a temporary home; restart() plays a new process.
struct Shell {
    QTemporaryDir home;
    FakeVolume volume;
    FakePicker picker;
    std::unique_ptr<ArchiveState> state;
    std::unique_ptr<ArchiveCommands> commands;

    Shell() { restart(); }
    QString path(const QString &relative) const { return home.filePath(relative); }
    QString dataFolder() const { return path(QStringLiteral("appdata/com.example.test")); }
    QByteArray archiveJson() const { return readFile(dataFolder() + QStringLiteral("/archive.json")); }
    void restart()
    {
        // The commands hold a reference to *state, so they are destroyed before the state they
        // point at is replaced.
        commands.reset();
        state = std::make_unique<ArchiveState>();
        commands = std::make_unique<ArchiveCommands>(*state, ArchiveCommands::Environment{dataFolder(), &volume, &picker});
        // Reads archive.json as a newly started process would; a remembered folder that no longer
        // exists or is not a folder stays unset.
        commands->restoreAtStartup();
    }
    void poison()
    {
        // A holder that throws inside withLock leaves the state poisoned; poisonedState checks
        // what every command returns after that.
        auto failingHolder = [](std::optional<QString> &) { throw std::runtime_error("holder failed"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, state->withLock(failingHolder));
    }
};

} // namespace

class TestArchiveCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void adoptsAndRemembersAFolder()
    {
        Shell shell;
        QCOMPARE(shell.commands->getFolder().value, QJsonValue(QJsonValue::Null));
        const QString folder = shell.path(QStringLiteral("new/nested/Archive"));
        const BridgeReply reply = shell.commands->setFolder({{"folder", folder}});
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QCOMPARE(reply.value.toString(), folder);
        QVERIFY(QFileInfo(folder).isDir());
        // The write probe made while checking the folder must be removed again.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/.korvaneteam-write-test")));
        QCOMPARE(shell.archiveJson(), ArchiveJson::serialize(folder));
        QCOMPARE(shell.commands->getFolder().value.toString(), folder);

        shell.restart();
        QCOMPARE(shell.commands->getFolder().value.toString(), folder);
    }

    void refusedFolders_data()
    {
        QTest::addColumn<QString>("folder"); // "@" stands for the temporary home
        QTest::addColumn<QString>("error");
        QTest::newRow("relative") << QStringLiteral("Archive") << QStringLiteral("choose a full folder path");
        QTest::newRow("dot relative") << QStringLiteral("./Archive") << QStringLiteral("choose a full folder path");
        QTest::newRow("empty") << QString() << QStringLiteral("choose a full folder path");
        QTest::newRow("resource path") << QStringLiteral(":/Archive") << QStringLiteral("choose a full folder path");
        QTest::newRow("under a file") << QStringLiteral("@/file/Archive")
                                      << QStringLiteral("cannot use that folder: ") + qt_error_string(ENOTDIR);
        QTest::newRow("is a file") << QStringLiteral("@/file")
                                   << QStringLiteral("cannot use that folder: ") + qt_error_string(ENOTDIR);
    }

    void refusedFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, error);
        Shell shell;
        QFile file(shell.path(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString previous = shell.path(QStringLiteral("Previous"));
        QVERIFY(shell.commands->setFolder({{"folder", previous}}).ok);
        // Snapshot of the file, so a refused change can be shown to leave archive.json byte for
        // byte unchanged.
        const QByteArray remembered = shell.archiveJson();

        // Turns "@/file" into a path under this test's own temporary home.
        folder.replace(u'@', shell.home.path());
        const BridgeReply reply = shell.commands->setFolder({{"folder", folder}});
        QVERIFY(!reply.ok);
        QCOMPARE(reply.error, error);
        QCOMPARE(shell.commands->getFolder().value.toString(), previous);
        QCOMPARE(shell.archiveJson(), remembered);
    }

    void readOnlyFolderIsRefused()
    {
        Shell shell;
        const QString previous = shell.path(QStringLiteral("Previous"));
        QVERIFY(shell.commands->setFolder({{"folder", previous}}).ok);
        const QByteArray remembered = shell.archiveJson();

        QString readOnly = shell.path(QStringLiteral("readonly"));
        QVERIFY(QDir().mkpath(readOnly));
        // Prefers a private read-only tmpfs; if that fails, the test falls back to /sys, and skips
        // only if /sys accepts a new file.
        const QString mountError = testsupport::mountReadOnly(readOnly);
        auto unmount = qScopeGuard([&] { testsupport::unmount(readOnly); });
        if (!mountError.isEmpty()) {
            // Root ignores permission bits, so only a file system that refuses writes will do. sysfs
            // refuses new files even to root.
            QFile probe(QStringLiteral("/sys/.korvaneteam-write-test"));
            if (!QFileInfo(QStringLiteral("/sys")).isDir() || probe.open(QIODevice::WriteOnly))
                QSKIP(qPrintable(QStringLiteral("no read-only place: cannot mount (%1) and /sys accepts files")
                                     .arg(mountError)));
            readOnly = QStringLiteral("/sys");
        }

        const BridgeReply reply = shell.commands->setFolder({{"folder", readOnly}});
        QVERIFY(!reply.ok);
        const QString prefix = QStringLiteral("cannot write to that folder: ");
        QVERIFY2(reply.error.startsWith(prefix) && reply.error.size() > prefix.size(), qPrintable(reply.error));
        // Only the tmpfs mount pins the exact reason; the message for /sys is only required to be
        // non-empty.
        if (mountError.isEmpty())
            QCOMPARE(reply.error, prefix + qt_error_string(EROFS));
        QCOMPARE(shell.archiveJson(), remembered);
        QCOMPARE(shell.commands->getFolder().value.toString(), previous);
    }

    void deletedFolderIsNotRestored()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // The remembered folder is deleted before the restart, so restoreAtStartup must not adopt
        // it.
        QVERIFY(QDir(folder).removeRecursively());
        shell.restart();
        QCOMPARE(shell.commands->getFolder().value, QJsonValue(QJsonValue::Null));
        QCOMPARE(shell.commands->freeSpace().error, QStringLiteral("no archive folder chosen"));
        // The file is left as it was; only the state stays empty.
        QCOMPARE(shell.archiveJson(), ArchiveJson::serialize(folder));
    }

    void rememberedFileThatIsNotAFolderIsNotRestored()
    {
        Shell shell;
        const QString notAFolder = shell.path(QStringLiteral("plain-file"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // archive.json is written by hand to name a plain file, which restoring must refuse.
        QVERIFY(QDir().mkpath(shell.dataFolder()));
        QFile json(shell.dataFolder() + QStringLiteral("/archive.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(ArchiveJson::serialize(notAFolder));
        json.close();
        shell.restart();
        QCOMPARE(shell.commands->getFolder().value, QJsonValue(QJsonValue::Null));
    }

    void clearSurvivesRestart()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        const BridgeReply reply = shell.commands->clearFolder();
        QVERIFY(reply.ok);
        QCOMPARE(reply.value, QJsonValue(QJsonValue::Null));
        QCOMPARE(shell.commands->getFolder().value, QJsonValue(QJsonValue::Null));
        QCOMPARE(shell.archiveJson(), ArchiveJson::serialize(std::nullopt));
        QVERIFY(QFileInfo(folder).isDir()); // nothing on disk is touched
        shell.restart();
        QCOMPARE(shell.commands->getFolder().value, QJsonValue(QJsonValue::Null));
    }

    void clearFailureKeepsTheFolder()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // A directory where archive.json should be makes rewriting it fail.
        const QString jsonPath = shell.dataFolder() + QStringLiteral("/archive.json");
        QVERIFY(QFile::remove(jsonPath));
        QVERIFY(QDir().mkpath(jsonPath));
        const BridgeReply reply = shell.commands->clearFolder();
        QVERIFY(!reply.ok);
        QVERIFY(!reply.error.isEmpty());
        QCOMPARE(shell.commands->getFolder().value.toString(), folder);
    }

    void chooseFolder_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("picked"); // "@" stands for the temporary home
        QTest::addColumn<QString>("pickError");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("adopted");
        // A cancelled dialog succeeds with a null value and keeps the previous folder, while a
        // picker error is passed through as the reply error.
        QTest::newRow("cancel") << true << QString() << QString() << QString() << false;
        QTest::newRow("pick") << false << QStringLiteral("@/Chosen") << QString() << QString() << true;
        QTest::newRow("picked item is not a path") << false << QString() << QStringLiteral("not a local folder")
                                                   << QStringLiteral("not a local folder") << false;
        // A picked path goes through the same full-path check as setFolder.
        QTest::newRow("picked relative") << false << QStringLiteral("Chosen") << QString()
                                         << QStringLiteral("choose a full folder path") << false;
    }

    void chooseFolder()
    {
        QFETCH(bool, cancelled);
        QFETCH(QString, picked);
        QFETCH(QString, pickError);
        QFETCH(QString, error);
        QFETCH(bool, adopted);
        Shell shell;
        const QString previous = shell.path(QStringLiteral("Previous"));
        QVERIFY(shell.commands->setFolder({{"folder", previous}}).ok);
        picked.replace(u'@', shell.home.path());
        shell.picker.next = {cancelled, picked, pickError};

        // Runs the coroutine to completion, so the picker has been asked and the reply is final.
        const BridgeReply reply = QCoro::waitFor(shell.commands->chooseFolder());
        QCOMPARE(shell.picker.lastTitle,
                 QStringLiteral("Where should KorvaneTeam save recordings and screenshots?"));
        QCOMPARE(reply.error, error);
        QCOMPARE(reply.ok, error.isEmpty());
        // Only an adopted pick changes the folder; every other row must leave the previous folder
        // both in state and in archive.json.
        const QString expected = adopted ? picked : previous;
        if (adopted)
            QCOMPARE(reply.value.toString(), picked);
        else if (reply.ok)
            QCOMPARE(reply.value, QJsonValue(QJsonValue::Null));
        QCOMPARE(shell.commands->getFolder().value.toString(), expected);
        QCOMPARE(shell.archiveJson(), ArchiveJson::serialize(expected));
    }

    void poisonedState()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        shell.poison();

        // After poisoning, getFolder still succeeds but reports no folder, while every changing or
        // measuring command is refused.
        QCOMPARE(shell.commands->getFolder().value, QJsonValue(QJsonValue::Null));
        QVERIFY(shell.commands->getFolder().ok);
        QCOMPARE(shell.commands->setFolder({{"folder", shell.path(QStringLiteral("Other"))}}).error, poisoned);
        QCOMPARE(shell.commands->clearFolder().error, poisoned);
        QCOMPARE(shell.commands->freeSpace().error, poisoned);
        QCOMPARE(shell.commands->writeFile(writeCall(QStringLiteral("a.bin"), QByteArray("x"))).error, poisoned);
        shell.picker.next = {false, shell.path(QStringLiteral("Chosen")), {}};
        QCOMPARE(QCoro::waitFor(shell.commands->chooseFolder()).error, poisoned);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/a.bin")));
        // replace also reports failure on a poisoned state, so nothing can reset it by that route.
        QVERIFY(!shell.state->replace(std::nullopt));
    }

    void freeSpace()
    {
        Shell shell;
        QCOMPARE(shell.commands->freeSpace().error, QStringLiteral("no archive folder chosen"));
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // An odd byte count shows the number is passed through exactly, with no rounding to larger
        // units.
        shell.volume.answer = {quint64(3) * GiB + 17, {}};
        const BridgeReply reply = shell.commands->freeSpace();
        QVERIFY(reply.ok);
        QCOMPARE(reply.value.toInteger(), qint64(3 * GiB + 17));
        QCOMPARE(shell.volume.lastPath, folder);
        // The volume's error text becomes the reply error unchanged.
        shell.volume.answer = {std::nullopt, QStringLiteral("Input/output error")};
        QCOMPARE(shell.commands->freeSpace().error, QStringLiteral("Input/output error"));
    }

    void systemVolumeQuery()
    {
        QTemporaryDir home;
        const SystemVolumeQuery volume;
        const VolumeQuery::Answer existing = volume.freeSpace(home.path());
        QVERIFY2(existing.freeBytes && *existing.freeBytes > 0, qPrintable(existing.error));
        // A folder deleted since it was chosen is measured on the volume that would hold it again.
        const VolumeQuery::Answer missing = volume.freeSpace(home.filePath(QStringLiteral("gone/deeper")));
        QVERIFY2(missing.freeBytes && *missing.freeBytes > 0, qPrintable(missing.error));
    }

    void writesAFile()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // "frame-data-" is 11 bytes, so the body is 110000 bytes.
        const QByteArray body = QByteArray("frame-data-").repeated(10000);
        const BridgeReply reply = shell.commands->writeFile(
            writeCall(QStringLiteral("Alice%20Smith%2FPC-7/2024-05-01/Recordings/10-00-00%20k1.webm"), body));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        const QString target = folder + QStringLiteral("/Alice Smith/PC-7/2024-05-01/Recordings/10-00-00 k1.webm");
        const QJsonObject result = reply.value.toObject();
        // QJsonObject keeps its keys sorted, so this also checks that there are exactly these
        // three.
        QCOMPARE(result.keys(), (QStringList{"path", "sha256", "size"}));
        QCOMPARE(result.value("size").toInteger(), qint64(body.size()));
        QCOMPARE(result.value("sha256").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(result.value("path").toString(), target);
        QCOMPARE(readFile(target), body);
        // A completed write leaves no temporary .part file next to the target.
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));

        // Writing the same target again replaces it; the result describes the new bytes.
        const QByteArray shorter("second version");
        const BridgeReply again = shell.commands->writeFile(
            writeCall(QStringLiteral("Alice%20Smith/PC-7/2024-05-01/Recordings/10-00-00%20k1.webm"), shorter));
        QVERIFY2(again.ok, qPrintable(again.error));
        QCOMPARE(again.value.toObject().value("size").toInteger(), qint64(shorter.size()));
        QCOMPARE(again.value.toObject().value("sha256").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(shorter, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(readFile(target), shorter);

        // An empty body is still a file.
        const BridgeReply empty = shell.commands->writeFile(writeCall(QStringLiteral("empty.txt"), QByteArray()));
        QVERIFY2(empty.ok, qPrintable(empty.error));
        QCOMPARE(empty.value.toObject().value("size").toInteger(), 0);
        QCOMPARE(empty.value.toObject().value("sha256").toString(),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("header"); // null: no header
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<QString>("error");
        QTest::newRow("arguments instead of bytes") << QStringLiteral("a.bin") << false
                                                    << QStringLiteral("expected raw bytes");
        QTest::newRow("no header") << QString() << true << QStringLiteral("missing x-archive-path header");
        QTest::newRow("bad escape") << QStringLiteral("a%zz.bin") << true
                                    << QStringLiteral("invalid percent escape in x-archive-path");
        QTest::newRow("not utf-8") << QStringLiteral("a%FF.bin") << true
                                   << QStringLiteral("x-archive-path is not valid utf-8");
        // Seven segments is one over the limit of six.
        QTest::newRow("seven segments") << QStringLiteral("a/b/c/d/e/f/g") << true
                                        << QStringLiteral("path must have 1 to 6 segments");
        QTest::newRow("parent") << QStringLiteral("../escape.bin") << true << QStringLiteral("unsafe path segment: ..");
        // The empty segment between the two slashes is reported by its empty name, hence nothing
        // after the colon.
        QTest::newRow("double slash") << QStringLiteral("a//b.bin") << true << QStringLiteral("unsafe path segment: ");
    }

    void refusedWrites()
    {
        QFETCH(QString, header);
        QFETCH(bool, hasBody);
        QFETCH(QString, error);
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        const BridgeReply reply = shell.commands->writeFile(
            writeCall(header, hasBody ? std::optional<QByteArray>(QByteArray("data")) : std::nullopt));
        QCOMPARE(reply.ok, false);
        QCOMPARE(reply.error, error);
        // Hidden entries are listed too, so a leftover .part or probe file would also fail the
        // check.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // Nothing may appear in the home above the archive folder either.
        QVERIFY(!QFile::exists(shell.path(QStringLiteral("escape.bin"))));
    }

    void writeWithoutFolder()
    {
        Shell shell;
        QCOMPARE(shell.commands->writeFile(writeCall(QStringLiteral("a.bin"), QByteArray("x"))).error,
                 QStringLiteral("no archive folder chosen"));
    }

    void freeSpaceRefusal_data()
    {
        QTest::addColumn<quint64>("freeBytes");
        QTest::addColumn<QString>("error");
        // With this 20 MiB body the write needs at least 2 GiB + 20 MiB free; 2 GiB + 10 MiB is
        // 2048 + 10 = 2058 whole MiB, reported as MB.
        QTest::newRow("2 GiB + 10 MiB free") << 2 * GiB + 10 * MiB
                                             << QStringLiteral("not enough free space in the archive folder (2058 MB left)");
        // 2 GiB + 20 MiB − 1 byte is 2067.99… MiB, shown rounded down as 2067.
        QTest::newRow("one byte short") << 2 * GiB + 20 * MiB - 1
                                        << QStringLiteral("not enough free space in the archive folder (2067 MB left)");
        QTest::newRow("exactly enough") << 2 * GiB + 20 * MiB << QString();
    }

    void freeSpaceRefusal()
    {
        QFETCH(quint64, freeBytes);
        QFETCH(QString, error);
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        shell.volume.answer = {freeBytes, {}};
        const QByteArray body(qsizetype(20 * MiB), 'z');
        const BridgeReply reply = shell.commands->writeFile(writeCall(QStringLiteral("big/clip.bin"), body));
        QCOMPARE(reply.error, error);
        QCOMPARE(QFile::exists(folder + QStringLiteral("/big/clip.bin")), error.isEmpty());
        // Free space is measured on the archive folder itself, not on the "big" subfolder the file
        // goes into.
        QCOMPARE(shell.volume.lastPath, folder);
    }

    void volumeFailureStopsTheWrite()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // With no byte count, the volume's error stops the write before any file is created.
        shell.volume.answer = {std::nullopt, QStringLiteral("No such device")};
        QCOMPARE(shell.commands->writeFile(writeCall(QStringLiteral("a.bin"), QByteArray("x"))).error,
                 QStringLiteral("No such device"));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/a.bin")));
    }

    void failedRenameLeavesNoPartFile()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // A non-empty directory in the target's place cannot be replaced by a file.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/clip.bin/inside")));
        const BridgeReply reply = shell.commands->writeFile(writeCall(QStringLiteral("clip.bin"), QByteArray("x")));
        QVERIFY(!reply.ok);
        QCOMPARE(reply.error, qt_error_string(EISDIR));
        // After the failed rename the temporary file is removed and the directory is left
        // untouched.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/clip.bin.part")));
        QVERIFY(QFileInfo(folder + QStringLiteral("/clip.bin/inside")).isDir());
    }

    void blockedParentFails()
    {
        Shell shell;
        const QString folder = shell.path(QStringLiteral("Archive"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        // "Alice" becomes a file, so the later write cannot create a folder of that name; the
        // first file must keep its bytes.
        QVERIFY(shell.commands->writeFile(writeCall(QStringLiteral("Alice"), QByteArray("a file"))).ok);
        const BridgeReply reply = shell.commands->writeFile(writeCall(QStringLiteral("Alice/clip.bin"), QByteArray("x")));
        QVERIFY(!reply.ok);
        QVERIFY(!reply.error.isEmpty());
        QCOMPARE(readFile(folder + QStringLiteral("/Alice")), QByteArray("a file"));
    }

    void folderWithTrailingSeparator()
    {
        Shell shell;
        // The trailing separator is kept as given and the target is joined without a doubled one:
        // "Archive/" plus "a.bin".
        const QString folder = shell.path(QStringLiteral("Archive/"));
        QVERIFY(shell.commands->setFolder({{"folder", folder}}).ok);
        QCOMPARE(shell.commands->getFolder().value.toString(), folder); // stored as given
        const BridgeReply reply = shell.commands->writeFile(writeCall(QStringLiteral("a.bin"), QByteArray("x")));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QCOMPARE(reply.value.toObject().value("path").toString(), folder + QStringLiteral("a.bin"));
        QCOMPARE(readFile(folder + QStringLiteral("a.bin")), QByteArray("x"));
    }
};

int main(int argc, char **argv)
{
    // Must happen before anything starts a thread; without it the read-only test looks elsewhere.
    testsupport::enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    TestArchiveCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archivecommands.moc"
