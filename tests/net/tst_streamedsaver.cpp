/*
 * Tests StreamedSaver, which writes a file in pieces and only puts it at the chosen path on
 * commit(). Calls run in the order open, write and commit. A cancel() or a destruction without
 * commit leaves any earlier file untouched and no stray files behind. Failures report the system's
 * reason through the error string.
 */
#include "console/net/streamedsaver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;

class StreamedSaverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileAppearsOnlyWhenComplete()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("export.csv"));
        QString error;
        {
            // The inner scope destroys the saver before the file is read back.
            StreamedSaver saver;
            QVERIFY(saver.open(path, &error));
            QVERIFY(saver.write("a,b\r\n", &error));
            QVERIFY(!QFile::exists(path)); // nothing at the chosen path while it is written
            QVERIFY(saver.write("1,2\r\n", &error));
            // Counts bytes across writes: two 5-byte lines make 10.
            QCOMPARE(saver.written(), 10);
            QVERIFY(saver.commit(&error));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a,b\r\n1,2\r\n"));
    }

    void cancelledOrAbandonedLeaveNothingAndKeepTheOldFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("export.csv"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QString error;
        {
            StreamedSaver saver;
            QVERIFY(saver.open(path, &error));
            QVERIFY(saver.write("half", &error));
            saver.cancel();
            // Once cancel() has run, commit() fails.
            QVERIFY(!saver.commit(&error));
        }
        {
            // This saver is destroyed without commit() or cancel().
            StreamedSaver abandoned;
            QVERIFY(abandoned.open(path, &error));
            QVERIFY(abandoned.write("half", &error));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
        // Only the original file is left in the folder, so neither attempt leaves a temporary file
        // behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"export.csv"});
    }

    void reportsTheSystemsReason()
    {
        StreamedSaver saver;
        QString error;
        // The parent folder does not exist, so open() fails and must fill in the error text.
        QVERIFY(!saver.open(QStringLiteral("/nonexistent-folder/x.csv"), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StreamedSaverTest)
#include "tst_streamedsaver.moc"
