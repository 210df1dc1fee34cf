// A large generated estate: the option that asks for it, its determinism, and reading all of it page by
// page. Only correctness is checked here; the timings belong to the benchmarks.

#include "democlient.h"

#include "demo/workstations.h"

#include <QSet>
#include <QTest>

using namespace korvane::demo;
using namespace korvane::demo::test;

class DemoScaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatedEstatesAreDeterministic()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Estate a(2000, 7, now);
        const Estate b(3000, 7, now);
        const Estate other(2000, 8, now);
        QCOMPARE(a.size(), 2000);
        // A workstation looks the same whatever the size of its estate; another seed changes the estate.
        QCOMPARE(a.at(1500).toJson(true), b.at(1500).toJson(true));
        bool differs = false;
        for (qsizetype i = 13; i < 2000 && !differs; ++i)
            differs = a.at(i).toJson() != other.at(i).toJson();
        QVERIFY(differs);
        // The hand-made workstations lead every estate, and a small estate is a prefix of them.
        const Estate small(3, 7, now);
        QCOMPARE(small.size(), 3);
        QCOMPARE(small.at(2).toJson(), a.at(2).toJson());
        QCOMPARE(Estate(0, 7, now).size(), 0);
    }

    void tenThousandWorkstationsPageCompletely()
    {
        QString error;
        auto settings = DemoSettings::fromCommandLine(
            {QStringLiteral("demo"), QStringLiteral("--workstations"), QStringLiteral("10000"),
             QStringLiteral("--simulate-interval-ms"), QStringLiteral("0")},
            &error);
        QVERIFY2(settings, qPrintable(error));
        auto server = startServer(*settings);
        DemoClient client(server->baseUrl());

        const auto readAll = [&](const SeededLogin &login, int *total) {
            const QByteArray token = accessToken(server->baseUrl(), login);
            QSet<QString> ids;
            for (int page = 1;; ++page) {
                const Answer answer =
                    client.getWithToken(QStringLiteral("/api/vms?page=%1&pageSize=200").arg(page), token);
                if (answer.status != 200)
                    return QSet<QString>();
                const QJsonObject body = answer.json();
                *total = body.value("totalCount").toInt();
                const QJsonArray items = body.value("items").toArray();
                if (items.isEmpty())
                    break;
                for (const QJsonValue &item : items)
                    ids.insert(item.toObject().value("id").toString());
            }
            return ids;
        };
        int total = 0;
        const QSet<QString> all = readAll(settings->superAdministrator, &total);
        QCOMPARE(total, 10000);
        QCOMPARE(all.size(), 10000);

        // An administrator pages through exactly the workstations of its organisation.
        int headquartersTotal = 0;
        const QSet<QString> headquarters = readAll(settings->administrator, &headquartersTotal);
        int expected = 0;
        for (qsizetype i = 0; i < server->estate().size(); ++i)
            expected += server->estate().at(i).organizationId == QStringLiteral("org-headquarters");
        QCOMPARE(headquartersTotal, expected);
        QCOMPARE(headquarters.size(), expected);
        QVERIFY(expected > 5000 && expected < 10000);
        QVERIFY(headquarters.contains(all) == false);
        QVERIFY(all.contains(headquarters));
    }
};

QTEST_GUILESS_MAIN(DemoScaleTest)
#include "tst_demo_scale.moc"
