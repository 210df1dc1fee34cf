/*
 * Drives the save and open file commands through a scripted FilePicker, so no real dialog opens.
 * Each command returns a QCoro task, and wait() runs it to completion. The picker records the
 * title, suggested name and filters it was asked with, and it answers with `answer`, where an
 * empty optional stands for a dismissed dialog. The tests check how the JSON arguments are cleaned
 * before the picker sees them, and how the reply carries a path, the file's bytes, a size error or
 * a cancel.
 */
#include "shell/filecommands.h"
#include "shell/filepicker.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::shell;

namespace {

// Answers the dialogs as the test says, and remembers what they were asked.
class ScriptedPicker final : public FilePicker {
public:
    // An empty optional plays a cancelled dialog; a value plays the path the user picked.
    std::optional<QString> answer;
    QString askedTitle;
    QString askedName;
    QStringList askedFilters;

    QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString suggestedName,
                                                        QStringList filters) override
    {
        askedTitle = title;
        askedName = suggestedName;
        askedFilters = filters;
        const std::optional<QString> chosen = answer; // `co_return member` would move it out
        co_return chosen;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QString title, QStringList filters) override
    {
        askedTitle = title;
        askedFilters = filters;
        const std::optional<QString> chosen = answer;
        co_return chosen;
    }
};

// QCoro::waitFor runs a nested event loop until the task finishes, so each test reads its reply
// synchronously.
BridgeReply wait(QCoro::Task<BridgeReply> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveDialogReturnsThePathOrNull()
    {
        ScriptedPicker picker;
        // The suggested name climbs out through parent folders, and the filter array mixes a
        // string with a number, so both have to be cleaned before they reach the picker.
        const QJsonObject args{{"title", "Export"},
                               {"suggestedName", "../../etc/korvanepro-audit-logs-2026-12-16.csv"},
                               {"filters", QJsonArray{"CSV files (*.csv)", 3}}};
        picker.answer = QStringLiteral("/home/ada/audit.csv");
        const BridgeReply chosen = wait(fileSaveDialog(picker, args));
        QVERIFY(chosen.ok);
        QCOMPARE(chosen.value.toObject().value("path").toString(), QStringLiteral("/home/ada/audit.csv"));
        // Only a name is suggested; the folder stays the user's choice.
        QCOMPARE(picker.askedName, QStringLiteral("korvanepro-audit-logs-2026-12-16.csv"));
        // The non-string entry 3 is dropped, leaving only the one text filter.
        QCOMPARE(picker.askedFilters, QStringList{"CSV files (*.csv)"});

        // A cancelled dialog is not an error: the reply is still ok, but its value is null instead
        // of an object.
        picker.answer.reset();
        const BridgeReply cancelled = wait(fileSaveDialog(picker, args));
        QVERIFY(cancelled.ok);
        QVERIFY(cancelled.value.isNull());
    }

    void openDialogReadsWithinTheLimit()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("photo.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 2048 bytes sits between the two limits tried below, 4096 and 1024.
        file.write(QByteArray(2048, 'p'));
        file.close();

        ScriptedPicker picker;
        picker.answer = path;
        // With maxBytes 4096 the 2048-byte file is accepted, and its contents come back
        // base64-encoded under "bytes".
        const BridgeReply read = wait(fileOpenDialog(picker, {{"maxBytes", 4096}}));
        QVERIFY2(read.ok, qPrintable(read.error));
        const QJsonObject chosen = read.value.toObject();
        QCOMPARE(chosen.value("name").toString(), QStringLiteral("photo.png"));
        QCOMPARE(chosen.value("size").toInteger(), 2048);
        QCOMPARE(QByteArray::fromBase64(chosen.value("bytes").toString().toLatin1()), QByteArray(2048, 'p'));

        // The same file is now refused, because 2048 exceeds the limit of 1024, and the error
        // begins with the file's name.
        const BridgeReply tooLarge = wait(fileOpenDialog(picker, {{"maxBytes", 1024}}));
        QVERIFY(!tooLarge.ok);
        QVERIFY2(tooLarge.error.startsWith(QStringLiteral("photo.png is larger than")), qPrintable(tooLarge.error));

        picker.answer = folder.filePath(QStringLiteral("missing.png"));
        // A picked path that does not exist gives a failed reply rather than an empty file.
        QVERIFY(!wait(fileOpenDialog(picker, {})).ok);

        picker.answer.reset();
        const BridgeReply cancelled = wait(fileOpenDialog(picker, {}));
        QVERIFY(cancelled.ok);
        QVERIFY(cancelled.value.isNull());
    }
};

QTEST_GUILESS_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
