// The workstation store with a large estate from the demo server (in process, over loopback):
//   - full load and merge refresh, as a ratio against fetching and parsing the same pages plainly;
//   - hub status events applied per second (goal: at least 20,000, only the changed row signalled),
//     as a ratio against reading the same events and finding their rows in a hash;
//   - memory per workstation record;
//   - the Employees section's upkeep: status and break events applied with its figures and rows
//     following, as a ratio against the store alone.
//
//   store_bench [--workstations N]
#include "bench/benchreport.h"
#include "console/employees/employeesviewmodel.h"
#include "console/workstations/workstationstore.h"
#include "tests/integration/demofixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <cstdio>

using namespace korvane;

namespace {

// Reads the process's resident set size in KiB from /proc/self/status. It returns 0 when the file
// cannot be opened or has no VmRSS line, and then the per-record memory figure printed later is
// computed from zeros.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   123456 kB" becomes "123456 kB" once the prefix is cut and the
        // text trimmed. Its first space-separated field, 123456, is the value in KiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Runs the event loop in one-second waits until the spy has seen `count` emissions or the timeout
// (two minutes by default) runs out. It returns whether the count was reached.
bool waitFor(QSignalSpy &spy, int count, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < count && clock.elapsed() < timeoutMs)
        spy.wait(1000);
    return spy.count() >= count;
}

// The baseline: every page fetched with the same client and parsed, nothing kept.
double plainFetchMs(ApiClient &api, int total)
{
    QElapsedTimer clock;
    clock.start();
    int seen = 0;
    // Pages start at 1 and go on until as many items as the estate holds have been seen, or a page
    // comes back empty. With 10000 workstations at 200 per page, that is 50 requests.
    for (int page = 1; seen < total; ++page) {
        const ApiResponse response =
            QCoro::waitFor(api.apiRequest(QStringLiteral("/api/vms?page=%1&pageSize=200").arg(page)));
        const QJsonArray items = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("items")).toArray();
        if (items.isEmpty())
            break;
        seen += int(items.size());
    }
    // Nanoseconds divided by 1e6 give milliseconds with fractions, which the printed ratio needs.
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 10000;
    // Only an occurrence after the program name counts, hence the index above 0. A missing or
    // non-numeric value after the flag becomes 0 through toInt.
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--workstations")); i > 0)
        count = app.arguments().value(i + 1).toInt();

    test::DemoFixture demo(900, count);
    auto api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator)) {
        std::fprintf(stderr, "cannot sign in to the demo server\n");
        return 1;
    }

    // The baseline is timed first with the same signed-in client, and `before` is read only after
    // it, so the memory difference starts after the baseline's pages were fetched and parsed.
    const double baselineMs = plainFetchMs(*api, count);
    const qint64 before = residentKiB();

    WorkstationStore store(api.get());
    // The spy is attached before start() so the first estateApplied is caught. The load counts as
    // done at that first emission, and only if the row count equals the requested estate.
    QSignalSpy applied(&store, &WorkstationStore::estateApplied);
    QElapsedTimer clock;
    clock.start();
    store.start();
    if (!waitFor(applied, 1) || store.count() != count) {
        std::fprintf(stderr, "the store did not load the estate (%d of %d)\n", store.count(), count);
        return 1;
    }
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;
    const qint64 after = residentKiB();

    // This spy is attached only after the load, so it counts just the rows signalled by the merge
    // refresh.
    QSignalSpy changed(&store, &QAbstractItemModel::dataChanged);
    clock.restart();
    store.refresh();
    // Waits for the second estateApplied in total, which is the one from refresh(). A stalled
    // refresh therefore shows as a merge time near the timeout.
    waitFor(applied, 2);
    const double mergeMs = double(clock.nsecsElapsed()) / 1e6;
    const qsizetype changedOnMerge = changed.count();

    // Status events for rows all over the estate.
    QList<QJsonObject> events;
    const QStringList states{QStringLiteral("Online"), QStringLiteral("Offline"), QStringLiteral("Reconnecting"),
                             QStringLiteral("Error")};
    for (int n = 0; n < 20000; ++n) {
        // Spreads the events over the estate. With 10000 rows, n = 1 picks row 7919 and n = 2
        // picks row 5838 (15838 mod 10000). An empty id becomes "x", so every event carries an id.
        const QString id = store.data(store.index((n * 7919) % count), WorkstationStore::IdRole).toString();
        events.append(QJsonObject{{QStringLiteral("id"), id.isEmpty() ? QStringLiteral("x") : id},
                                  {QStringLiteral("status"), states.at(n % states.size())}});
    }
    // The hash from row id to row is built outside the timed part, so the baseline measures only
    // the lookups.
    QHash<QString, int> rows;
    for (int r = 0; r < store.count(); ++r)
        rows.insert(store.data(store.index(r), WorkstationStore::IdRole).toString(), r);

    clock.restart();
    // Counts the events whose id has a row and whose status is not empty. The count is printed
    // next to the ratio.
    qsizetype found = 0;
    for (const QJsonObject &event : std::as_const(events))
        found += rows.value(event.value(QStringLiteral("id")).toString(), -1) >= 0 &&
                 !event.value(QStringLiteral("status")).toString().isEmpty();
    const double baselineEventsNs = double(clock.nsecsElapsed());

    // Drops what the merge refresh recorded, so the figure printed next counts only rows signalled
    // by the status events.
    changed.clear();
    clock.restart();
    for (const QJsonObject &event : std::as_const(events))
        store.applyStatusEvent(event);
    const double eventsNs = double(clock.nsecsElapsed());
    // For example, 20000 events taking 5e8 ns (0.5 s) give 40000 events per second.
    const double eventsPerSecond = events.size() / (eventsNs / 1e9);

    std::printf("estate: %d workstations from the demo server\n", count);
    std::printf("load: %.0f ms (plain fetch and parse of the same pages %.0f ms): ratio %.2f\n", loadMs, baselineMs,
                loadMs / baselineMs);
    std::printf("merge refresh of an unchanged estate: %.0f ms, %lld rows signalled (goal 0)\n", mergeMs,
                qlonglong(changedOnMerge));
    std::printf("status events: %.0f per second (goal >= 20000), %lld rows signalled for %lld events; "
                "ratio against lookup-only baseline %.2f (%lld found)\n",
                eventsPerSecond, qlonglong(changed.count()), qlonglong(events.size()), eventsNs / baselineEventsNs,
                qlonglong(found));
    // Resident growth over the load divided by the estate size. For example, 20000 KiB more for
    // 10000 workstations prints 2.00.
    std::printf("memory: %.2f KiB per workstation record\n", double(after - before) / count);

    // The Employees section's figures and rows over the same store: each event is applied once with
    // the store alone and once with the section's view-model following it (statuses keep cycling, so
    // every event changes its row).
    const auto timeEvents = [&](const QList<QJsonObject> &list, bool breaks) {
        QElapsedTimer timer;
        timer.start();
        for (const QJsonObject &event : list) {
            if (breaks)
                store.applyBreakEvent(event);
            else
                store.applyStatusEvent(event);
        }
        return double(timer.nsecsElapsed());
    };
    // Each status is moved one step on, so Online becomes Offline. Replaying these after the
    // earlier run gives the rows a status different from the one they hold.
    QList<QJsonObject> shifted;
    for (qsizetype n = 0; n < events.size(); ++n) {
        QJsonObject event = events.at(n);
        event.insert(QStringLiteral("status"), states.at((n + 1) % states.size()));
        shifted.append(event);
    }
    QList<QJsonObject> breakEvents;
    const QStringList kinds{QStringLiteral("Started"), QStringLiteral("Ended")};
    // The 400 break events use the same spread over rows. (n / 200) % 2 is 0 below 200 and 1 from
    // 200 to 399, so the first half are Started and the second half Ended.
    for (int n = 0; n < 400; ++n) {
        breakEvents.append(QJsonObject{
            {QStringLiteral("kind"), kinds.at((n / 200) % 2)},
            {QStringLiteral("virtualMachineId"), store.data(store.index((n * 7919) % count), WorkstationStore::IdRole).toString()},
            {QStringLiteral("who"), QStringLiteral("Someone")},
            {QStringLiteral("startedUtc"), QStringLiteral("2026-03-02T09:00:00Z")},
            {QStringLiteral("plannedDurationSeconds"), 900}});
    }
    // The store alone applies `shifted` first. Then, with the section attached, `events` moves the
    // rows back, so both timed status runs change rows.
    const double aloneStatusNs = timeEvents(shifted, false);
    const double aloneBreaksNs = timeEvents(breakEvents, true);
    // The section is created only after the store-alone runs, so those timings carry none of its
    // upkeep.
    employees::EmployeesViewModel section;
    section.setStore(&store);
    const double withStatusNs = timeEvents(events, false);
    const double withBreaksNs = timeEvents(breakEvents, true);
    // A ratio above 1 is the section's share of the cost. The reported row passes when the ratio
    // is at most 1.5.
    const double statusRatio = withStatusNs / aloneStatusNs;
    const double breakRatio = withBreaksNs / aloneBreaksNs;
    std::printf("employees upkeep: %.2f us per status event (store alone %.2f us), %.2f us per break event "
                "(store alone %.2f us); %d online, %d on break\n",
                withStatusNs / 1e3 / events.size(), aloneStatusNs / 1e3 / events.size(),
                withBreaksNs / 1e3 / breakEvents.size(), aloneBreaksNs / 1e3 / breakEvents.size(), section.online(),
                section.onBreak());
    bench::reportRow("employees figures per status event (" + std::to_string(count) + " workstations)",
                     bench::formatNumber(withStatusNs / 1e3 / events.size(), 2) + " us",
                     bench::formatNumber(aloneStatusNs / 1e3 / events.size(), 2) + " us (store alone)",
                     bench::formatNumber(statusRatio, 2), "<= 1.5x", statusRatio <= 1.5);
    bench::reportRow("employees figures per break event (" + std::to_string(count) + " workstations)",
                     bench::formatNumber(withBreaksNs / 1e3 / breakEvents.size(), 2) + " us",
                     bench::formatNumber(aloneBreaksNs / 1e3 / breakEvents.size(), 2) + " us (store alone)",
                     bench::formatNumber(breakRatio, 2), "<= 1.5x", breakRatio <= 1.5);
    // Returns 0 whatever the ratios are; pass or fail is carried only in the reported rows.
    return 0;
}
