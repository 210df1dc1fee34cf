/*
 * Tests ArchiveJson, which keeps one optional folder path in a small JSON object stored as
 * archive.json inside a data folder. serialize and parse are checked as pure functions: the exact
 * two-space layout, and which inputs yield a folder and which yield nothing remembered. The
 * file-backed cases then run write and read against a temporary folder. They check that the data
 * folder gets created, that a later write replaces the earlier content and leaves no other file
 * behind, and that an unusable folder makes write return an error.
 */
#include "shell/archive/archivejson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane::archive;

class TestArchiveJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout()
    {
        // A missing folder is written as an explicit JSON null rather than left out, and the text
        // ends without a trailing newline.
        QCOMPARE(ArchiveJson::serialize(std::nullopt), QByteArray("{\n  \"folder\": null\n}"));
        QCOMPARE(ArchiveJson::serialize(QStringLiteral("/srv/Média \"q\" \\x")),
                 QByteArray("{\n  \"folder\": \"/srv/M\xc3\xa9" "dia \\\"q\\\" \\\\x\"\n}"));
    }

    void parsing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("folder"); // null QString: nothing remembered

        QTest::newRow("own layout") << ArchiveJson::serialize(QStringLiteral("/a/b")) << QStringLiteral("/a/b");
        QTest::newRow("null") << QByteArray(R"({"folder": null})") << QString();
        QTest::newRow("missing member") << QByteArray("{}") << QString();
        QTest::newRow("other members ignored") << QByteArray(R"({"x": [1], "folder": "/a"})") << QStringLiteral("/a");
        QTest::newRow("whitespace after") << QByteArray("{\"folder\": \"/a\"}\n \t\n") << QStringLiteral("/a");
        // Anything but whitespace after the object makes the whole content unreadable, even though
        // the object itself holds a folder.
        QTest::newRow("garbage after") << QByteArray(R"({"folder": "/a"} x)") << QString();
        QTest::newRow("cut short") << QByteArray(R"({"folder": "/a")") << QString();
        QTest::newRow("not an object") << QByteArray(R"(["/a"])") << QString();
        QTest::newRow("folder not text") << QByteArray(R"({"folder": 42})") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
    }

    void parsing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, folder);
        const std::optional<QString> parsed = ArchiveJson::parse(content);
        // Only a null QString in the table means parse must return no value; an empty but non-null
        // one would demand a value.
        QCOMPARE(parsed.has_value(), !folder.isNull());
        if (parsed)
            QCOMPARE(*parsed, folder);
    }

    void writeCreatesDataFolderAndReplacesTheFile()
    {
        QTemporaryDir root;
        const QString dataFolder = root.filePath(QStringLiteral("roaming/com.example.app"));
        const ArchiveJson file(dataFolder);
        QCOMPARE(file.read(), std::nullopt);
        QVERIFY(QFileInfo(dataFolder).isDir()); // resolving creates it, even for a read

        // An empty returned string means success; the longer first path checks that the shorter
        // second write truncates the file rather than overwriting only its start.
        QCOMPARE(file.write(QStringLiteral("/first/folder/that/is/longer")), QString());
        QCOMPARE(file.write(QStringLiteral("/second")), QString());
        QFile written(dataFolder + QStringLiteral("/archive.json"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), ArchiveJson::serialize(QStringLiteral("/second")));
        QCOMPARE(file.read(), QStringLiteral("/second"));

        QCOMPARE(file.write(std::nullopt), QString());
        QCOMPARE(file.read(), std::nullopt);
        // Hidden files are listed too, so any temporary file used while replacing archive.json
        // must be gone after each write.
        QCOMPARE(QDir(dataFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"archive.json"});
    }

    void unusableDataFolderIsAnError()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The data folder would sit beneath a plain file, so it can never be created: write must
        // return a non-empty error and read must fall back to no folder.
        const ArchiveJson file(blocker.fileName() + QStringLiteral("/app"));
        QVERIFY(!file.write(QStringLiteral("/x")).isEmpty());
        QCOMPARE(file.read(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestArchiveJson)
#include "tst_archivejson.moc"
