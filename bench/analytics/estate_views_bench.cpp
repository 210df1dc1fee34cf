// Hub status events per second with the dashboard's figures and card grid model, the bell and the
// insights panel following the store, against the store alone, on a large estate from the demo server (in process, over
// loopback). Events arrive in bursts, as a socket read delivers them, and the event loop turns between
// bursts, so the views' once-per-turn recomputation is part of what is measured.
//
// Goal: ratio (with views ÷ store alone, in events per second) at least 0.8.
//
//   estate_views_bench [--workstations N] [--burst B] [--rounds R]
#include "console/analytics/dashboard.h"
#include "console/analytics/insights.h"
#include "console/analytics/problems.h"
#include "console/workstations/workstationstore.h"
#include "bench/benchreport.h"
#include "tests/integration/demofixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace korvane;

namespace {

int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i > 0 ? args.value(i + 1).toInt() : fallback;
}

// One turn of the event loop: what was posted (the views' once-a-turn recomputation) runs, then the rest.
// processEvents() alone may leave events posted during the burst for a later turn.
void turn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The thread's processor time in seconds, not the wall clock: on a busy machine a run that loses the
// processor for a time slice would otherwise count the other programs' work.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Applies every event in bursts of `burst`, letting the event loop turn after each; events per second of
// processor time.
double run(WorkstationStore &store, const QList<QJsonObject> &events, int burst)
{
    const double start = threadSeconds();
    for (qsizetype i = 0; i < events.size(); ++i) {
        store.applyStatusEvent(events[i]);
        if ((i + 1) % burst == 0)
            turn();
    }
    turn();
    return events.size() / (threadSeconds() - start);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = argument(args, QStringLiteral("--workstations"), 10000);
    const int burst = std::max(1, argument(args, QStringLiteral("--burst"), 20));
    const int rounds = std::max(1, argument(args, QStringLiteral("--rounds"), 5));

    test::DemoFixture demo(900, count);
    auto api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator)) {
        std::fprintf(stderr, "cannot sign in to the demo server\n");
        return 1;
    }
    WorkstationStore store(api.get());
    QSignalSpy applied(&store, &WorkstationStore::estateApplied);
    store.start();
    if (!applied.wait(120000) || store.count() != count) {
        std::fprintf(stderr, "the store did not load the estate (%d of %d)\n", store.count(), count);
        return 1;
    }

    // Every event changes its row: a row's events follow one another through the states, and each run
    // starts the cycle elsewhere, so no run repeats the state the previous one left.
    const QStringList states{QStringLiteral("Online"), QStringLiteral("Offline"), QStringLiteral("AgentStopped"),
                             QStringLiteral("Error"), QStringLiteral("Reconnecting")};
    const auto eventsFor = [&](int offset) {
        QList<QJsonObject> list;
        for (int n = 0; n < 20000; ++n) {
            const QString id = store.data(store.index((n * 7919) % count), WorkstationStore::IdRole).toString();
            const int state = (n / count + offset) % int(states.size());
            list.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("status"), states.at(state)}});
        }
        return list;
    };

    // Alternating rounds, so that drift of the machine hits both sides alike.
    QList<double> alone;
    QList<double> withViews;
    int passes = 0;
    for (int round = 0; round < rounds; ++round) {
        alone.append(run(store, eventsFor(2 * round), burst));
        {
            analytics::DashboardViewModel dashboard;
            dashboard.setStore(&store);
            // The dashboard's card grid follows the store through its search proxy.
            analytics::DashboardCardsModel cards;
            cards.setStore(&store);
            analytics::ProblemsModel bell;
            bell.setStore(&store);
            analytics::InsightsModel panel;
            panel.setStore(&store);
            analytics::EstateFacts *facts = analytics::EstateFacts::of(&store);
            const int before = facts->passes();
            withViews.append(run(store, eventsFor(2 * round + 1), burst));
            passes += facts->passes() - before;
            // The store alone must pay for nothing of the views.
            delete facts;
        }
    }
    const double a = median(alone);
    const double v = median(withViews);
    std::printf("estate: %d workstations, bursts of %d events, %d rounds\n", count, burst, rounds);
    std::printf("store alone: %.0f events per second (median)\n", a);
    std::printf("with dashboard, bell and insights panel: %.0f events per second (median); %d digests handed out "
                "for %lld events\n",
                v, passes, qlonglong(20000) * rounds);
    std::printf("ratio: %.2f (goal >= 0.8)\n", v / a);
    bench::reportRow("estate views events per second", bench::formatNumber(v, 0) + " /s",
                     bench::formatNumber(a, 0) + " /s", bench::formatNumber(v / a, 2), ">= 0.8x", v / a >= 0.8);
    return 0;
}
