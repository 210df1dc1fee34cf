// The conversation pieces' models: merges that keep the view's place, the composer's files, the
// administrators' list with its search and previews.

#include "portal/messaging/attachmentrules.h"
#include "portal/messaging/messagemodels.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace korvane::messaging;

namespace {

// The timestamp is fixed, so two messages built from the same arguments compare equal. The
// no-change merge check depends on this.
Message message(const QString &id, const QString &sender, const QString &body = {})
{
    Message m;
    m.id = id;
    m.sender = sender;
    m.body = body;
    m.createdUtc = QStringLiteral("2026-03-02T09:00:00Z");
    return m;
}

ConversationEntry entry(const QString &id, const QString &name, const QString &email)
{
    ConversationEntry e;
    e.employeeId = id;
    e.employeeName = name;
    e.employeeEmail = email;
    return e;
}

} // namespace

class PortalModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messagesMergeByIdAndKeepThePlace()
    {
        // false selects the employee side, where messages from Employee count as own, as
        // messageRolesPerSide shows.
        MessagesModel model(false);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        // Filling an empty model inserts both rows in one insert, not a reset.
        model.setMessages({message("1", "Employee", "hi"), message("2", "Administrator", "hello")});
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(model.rowCount(), 2);

        // A poll that brings one new message and marks the first read: one insert, one changed row.
        Message read = message("1", "Employee", "hi");
        read.read = true;
        // Rows are matched by id. The existing rows stay in place, only row 0, whose read flag
        // changed, reports dataChanged, and id 3 is inserted.
        model.setMessages({read, message("2", "Administrator", "hello"), message("3", "Employee", "thanks")});
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 2);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 0);

        // The same answer again changes nothing.
        changes.clear();
        // An identical list emits no dataChanged at all.
        model.setMessages({read, message("2", "Administrator", "hello"), message("3", "Employee", "thanks")});
        QCOMPARE(changes.count(), 0);

        // A deleted conversation replaces everything with one marker: a reset.
        Message marker = message("9", "Administrator");
        marker.deleted = QStringLiteral("Conversation");
        model.setMessages({marker});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 1);
        // The conversation marker is the only row and is not deletable.
        QCOMPARE(model.deletableCount(), 0);
    }

    void messageRolesPerSide()
    {
        MessagesModel employeeSide(false);
        MessagesModel adminSide(true);
        QAbstractItemModelTester t1(&employeeSide, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(&adminSide, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Message picture = message("1", "Employee");
        picture.hasAttachment = true;
        picture.fileName = QStringLiteral("shot.png");
        picture.contentType = QStringLiteral("image/png");
        // 1536 bytes divided by 1024 gives the 1.5 KB size text.
        picture.sizeBytes = 1536;
        Message removed = message("2", "Employee");
        removed.deleted = QStringLiteral("Message");
        removed.hasAttachment = false;
        employeeSide.setMessages({picture, removed});
        adminSide.setMessages({picture, removed});

        // own depends on the model's side: Employee messages are own only in the employee model.
        QCOMPARE(employeeSide.get(0).value("own").toBool(), true);
        QCOMPARE(adminSide.get(0).value("own").toBool(), false);
        QCOMPARE(employeeSide.get(0).value("inlineImage").toBool(), true);
        QCOMPARE(employeeSide.get(0).value("sizeText").toString(), QStringLiteral("1.5 KB"));
        // Deleted-message markers count as messages; only live files count as attachments.
        QCOMPARE(adminSide.deletableCount(), 2);
        QCOMPARE(adminSide.attachmentCount(), 1);
    }

    void messagesFromJson()
    {
        const auto read = [](const char *json) {
            return Message::fromJson(QJsonDocument::fromJson(json).object());
        };
        QVERIFY(!read(R"({"sender":"Employee"})")); // no id
        // A numeric id is accepted and turned into the string 42, while a missing id gives an
        // empty result.
        const auto numbered = read(R"({"id":42,"sender":"Employee","deleted":"Everything"})");
        QVERIFY(numbered);
        QCOMPARE(numbered->id, QStringLiteral("42"));
        QCOMPARE(numbered->deleted, QString()); // an unknown marker is no marker
    }

    void chosenFilesRefuseLargeOnes()
    {
        ChosenFilesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChosenFile big;
        big.name = QStringLiteral("video.mp4");
        // The limit is inclusive: one byte over is refused with a message and not added, and
        // exactly the limit is accepted with an empty string.
        big.size = MaxAttachmentBytes + 1;
        QCOMPARE(model.add(big), QStringLiteral("video.mp4 is larger than 25 MB and cannot be attached."));
        QCOMPARE(model.rowCount(), 0);
        ChosenFile exact;
        exact.name = QStringLiteral("exact.bin");
        exact.size = MaxAttachmentBytes;
        QCOMPARE(model.add(exact), QString());
        ChosenFile small;
        small.name = QStringLiteral("note.txt");
        small.size = 10;
        model.add(small);
        QCOMPARE(model.rowCount(), 2);
        // Removing row 0 moves the next file up to index 0.
        model.remove(0);
        QCOMPARE(model.data(model.index(0), ChosenFilesModel::NameRole).toString(), QStringLiteral("note.txt"));
        model.remove(5); // out of range: nothing
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void conversationListSearchAndPreview()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ConversationEntry lena = entry("emp-1", "Lena Hartmann", "lena@example.com");
        lena.lastSender = QStringLiteral("Administrator");
        lena.lastBody = QStringLiteral("Approved");
        lena.hasMessages = true;
        ConversationEntry jonas = entry("emp-2", "Jonas Becker", "jonas@example.com");
        model.setEntries({lena, jonas});
        // In this list an administrator's last message is prefixed with You:. A conversation with
        // no messages shows an invitation instead.
        QCOMPARE(model.get(0).value("preview").toString(), QStringLiteral("You: Approved"));
        QCOMPARE(model.get(1).value("preview").toString(), QStringLiteral("No messages yet — start the conversation"));

        // The filter is trimmed, case-insensitive and matches the email. totalCount still counts
        // every entry.
        model.setFilter(QStringLiteral("  JONAS@ "));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.get(0).value("employeeId").toString(), QStringLiteral("emp-2"));
        model.setFilter(QStringLiteral("nobody"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.totalCount(), 2);
        model.setFilter(QString());
        QCOMPARE(model.rowCount(), 2);
    }

    void conversationEntryHasMessagesRule()
    {
        const auto read = [](const char *json) {
            return ConversationEntry::fromJson(QJsonDocument::fromJson(json).object());
        };
        QVERIFY(!read(R"({"employeeName":"x"})"));
        // An explicit hasMessages field wins. Without it, a non-empty lastBody decides, and a
        // missing employeeId yields no entry.
        QCOMPARE(read(R"({"employeeId":"a","lastBody":"hi"})")->hasMessages, true);
        QCOMPARE(read(R"({"employeeId":"a","lastBody":""})")->hasMessages, false);
        QCOMPARE(read(R"({"employeeId":"a","lastBody":"","hasMessages":true})")->hasMessages, true);
    }
};

QTEST_GUILESS_MAIN(PortalModels)
#include "tst_portal_models.moc"
