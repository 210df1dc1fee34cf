#include "crashbodies.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace korvane::archive;

namespace {

QByteArray sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

/// Waits for the writer's next line, which must start with `expected` ("start" before each write,
/// "wrote" after it); false on timeout, exit or any other line.
bool waitForLine(QProcess &writer, const QByteArray &expected, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!writer.canReadLine()) {
        if (writer.state() != QProcess::Running || timer.hasExpired(timeoutMs))
            return false;
        writer.waitForReadyRead(100);
    }
    return writer.readLine().startsWith(expected);
}

} // namespace

/// Kills a process that keeps replacing one large file at random moments, and checks every time that
/// the file is whole: the previous content or the new one, never a torn or mixed one.
class TestArchiveCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesAWholeFile()
    {
        const QByteArray expected[2] = {sha256Of(testsupport::crashBody(0)), sha256Of(testsupport::crashBody(1))};
        QVERIFY(expected[0] != expected[1]);

        QTemporaryDir folder;
        const QString target = folder.filePath(testsupport::crashTarget);
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        QRandomGenerator random(seed);

        // Most of a write's time goes to reading it back for the digest, so half of the kills aim at the
        // first quarter of a write (writing the .part file, flushing, renaming), the rest anywhere.
        constexpr int rounds = 8;
        int killsBeforeRename = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QStringLiteral(ARCHIVE_CRASH_WRITER), {folder.path()});
            QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));

            // One complete write first, so there is always an old version that must survive.
            QVERIFY(waitForLine(writer, "start "));
            QElapsedTimer period;
            period.start();
            QVERIFY2(waitForLine(writer, "wrote "), "the writer finished no write");
            const int writeMs = int(qMax<qint64>(period.elapsed(), 4));
            QVERIFY(waitForLine(writer, "start "));

            QThread::msleep(random.bounded(round % 2 == 0 ? writeMs / 4 : writeMs));
            writer.kill(); // SIGKILL: no handler, no clean-up
            QVERIFY(writer.waitForFinished());

            if (QFileInfo::exists(target + QStringLiteral(".part")))
                ++killsBeforeRename;
            const QFileInfo written(target);
            QVERIFY2(written.exists(), "the target vanished");
            QCOMPARE(written.size(), testsupport::crashBodyBytes);
            const QByteArray actual = sha256OfFile(target);
            QVERIFY2(actual == expected[0] || actual == expected[1],
                     qPrintable(QStringLiteral("round %1: the target holds neither body").arg(round)));
        }
        qInfo("%d of %d kills landed before the rename", killsBeforeRename, rounds);
    }
};

QTEST_GUILESS_MAIN(TestArchiveCrash)
#include "tst_archivecrash.moc"
