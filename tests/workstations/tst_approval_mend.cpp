// Overlapping decisions on the software and transfers tabs, with answers held back by a scripted
// server: a request's buttons stay disabled until its own answer, and a re-read sent before a
// decision's answer never brings the decided request back.

#include "console/workstations/softwaretabmodel.h"
#include "console/workstations/transferstabmodel.h"
#include "tests/net/scriptedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

using namespace korvane;
using test::ScriptedServer;

namespace {

// A reply kept back: the socket is stored with its status and body. release sends the reply only
// if the socket is still open, then clears the socket so a later release sends nothing.
struct Held {
    QPointer<QTcpSocket> socket;
    int status = 200;
    QByteArray body;
    void release()
    {
        if (socket)
            ScriptedServer::respond(socket, status, body);
        socket = nullptr;
    }
};

// Arrays and objects are serialised compactly; any other value becomes an empty object.
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QVariantList &list)
{
    QStringList ids;
    for (const QVariant &v : list)
        ids << v.toMap().value("id").toString();
    return ids;
}

} // namespace

class ApprovalMendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One re-read of the waiting list and the approval of a are held back, while the denial of b
    // is answered at once.
    void overlappingInstallDecisions()
    {
        ScriptedServer server;
        const QJsonArray both{QJsonObject{{"id", "a"}, {"processName", "a.exe"}, {"createdUtc", "2026-03-01T10:00:00Z"}},
                              QJsonObject{{"id", "b"}, {"processName", "b.exe"}, {"createdUtc", "2026-03-01T10:00:00Z"}}};
        // holdNext applies only to the next list request, so later re-reads are answered at once.
        bool holdNext = false;
        Held reread, approveA;
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            const QString path = request.url().path();
            if (path.endsWith("/install-requests")) {
                if (holdNext) {
                    reread = {socket, 200, json(both)}; // the list as it was before the decisions
                    holdNext = false;
                    return;
                }
                ScriptedServer::respond(socket, 200, json(both));
            } else if (path.endsWith("/software")) {
                ScriptedServer::respond(socket, 200, "[]");
            } else if (path.endsWith("/software/daily")) {
                ScriptedServer::respond(socket, 200, R"({"date":"2026-03-01","installed":[],"removed":[]})");
            } else if (path == "/api/install-requests/a/approve") {
                approveA = {socket, 204, {}};
            } else {
                // Every other path, including the denial of b, gets 204 straight away.
                ScriptedServer::respond(socket, 204);
            }
        });
        ApiClient api(*ServerSettings::fromUrl(server.base().toString()).settings, nullptr, nullptr);
        SoftwareTabModel tab;
        tab.setApi(&api);
        tab.setVmId("vm-1");
        tab.setActive(true);
        QTRY_VERIFY(tab.loaded());
        QCOMPARE(idsOf(tab.waiting()), (QStringList{"a", "b"}));

        // The re-read has to reach the server before the decisions, so it is older than both of
        // them.
        holdNext = true;
        tab.refreshWaiting();
        QTRY_VERIFY(reread.socket);
        tab.approve("a");
        QTRY_VERIFY(approveA.socket);
        tab.deny("b");
        // b leaves as soon as its denial is answered, while a stays listed.
        QTRY_COMPARE(idsOf(tab.waiting()), QStringList{"a"});
        // b answered first: a's buttons stay disabled until its own answer.
        QCOMPARE(tab.busyIds(), QStringList{"a"});
        // a is already busy, so this click must not reach the server again.
        tab.approve("a"); // a second click meanwhile sends nothing
        approveA.release();
        QTRY_VERIFY(tab.waiting().isEmpty());
        QVERIFY(tab.busyIds().isEmpty());
        // The re-read sent before the decisions answered arrives last and is dropped.
        reread.release();
        // This is a fixed wait because the check is that nothing changes, which QTRY cannot show.
        QTest::qWait(200);
        QVERIFY(tab.waiting().isEmpty());
        // A re-read sent now applies again.
        tab.refreshWaiting();
        QTRY_COMPARE(idsOf(tab.waiting()), (QStringList{"a", "b"}));
    }

    // The same order of events on the transfers tab, where a decided file moves to earlier with a
    // badge instead of leaving.
    void overlappingFileDecisions()
    {
        ScriptedServer server;
        auto file = [](const char *id, const char *status) {
            return QJsonObject{{"id", id}, {"fileName", QString::fromLatin1(id) + ".zip"}, {"status", status},
                               {"sizeBytes", 10}, {"sha256", "00"}, {"createdUtc", "2026-03-01T10:00:00Z"}};
        };
        const QJsonArray pending{file("a", "Pending"), file("b", "Pending")};
        bool holdNext = false;
        Held reread, approveA;
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            const QString path = request.url().path();
            if (path.endsWith("/file-transfer-requests")) {
                if (holdNext) {
                    reread = {socket, 200, json(pending)};
                    holdNext = false;
                    return;
                }
                ScriptedServer::respond(socket, 200, json(pending));
            } else if (path == "/api/file-transfer-requests/a/approve") {
                approveA = {socket, 200, json(file("a", "Approved"))};
            } else {
                // Every other path, including the denial of b, answers with b as Denied.
                ScriptedServer::respond(socket, 200, json(file("b", "Denied")));
            }
        });
        ApiClient api(*ServerSettings::fromUrl(server.base().toString()).settings, nullptr, nullptr);
        TransfersTabModel tab;
        tab.setApi(&api);
        tab.setVmId("vm-1");
        tab.setActive(true);
        QTRY_VERIFY(tab.loaded());
        holdNext = true;
        tab.refresh();
        QTRY_VERIFY(reread.socket);
        tab.approve("a");
        QTRY_VERIFY(approveA.socket);
        tab.deny("b");
        // b moves to earlier once its denial is answered, while a stays busy.
        QTRY_COMPARE(idsOf(tab.earlier()), QStringList{"b"});
        QCOMPARE(tab.busyIds(), QStringList{"a"});
        approveA.release();
        QTRY_COMPARE(idsOf(tab.earlier()), (QStringList{"a", "b"}));
        reread.release();
        QTest::qWait(200);
        // The stale re-read is dropped, so nothing is pending again, and a, listed first in
        // earlier, carries the approved badge.
        QVERIFY(tab.waiting().isEmpty());
        QCOMPARE(tab.earlier().first().toMap().value("badge").toString(), QStringLiteral("approved"));
    }
};

QTEST_MAIN(ApprovalMendTest)
#include "tst_approval_mend.moc"
