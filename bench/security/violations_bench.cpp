// A silent refresh of a large violations list (nothing changed, so nothing is signalled) against a
// plain fetch and QJsonDocument parse of the same body, from an in-process demo server.
//
//   violations_bench [--violations N] [--rounds R]     (default 10,000 violations, 9 rounds; medians)
//
// Goal: refresh time ≤ 3 × the plain fetch and parse.

#include "console/security/violationsmodel.h"
#include "tests/integration/demofixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace korvane;

namespace {
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    // Arguments are read by exact flag match; `indexOf(name) > 0` skips index 0, the program path.
    // A flag given last reads an empty string, whose `toInt()` is 0. `--violations` takes that 0
    // as it is, while `--rounds` is raised to at least 1.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const QString &name, int fallback) {
        const qsizetype i = args.indexOf(name);
        return i > 0 ? args.value(i + 1).toInt() : fallback;
    };
    const int violations = option(QStringLiteral("--violations"), 10000);
    const int rounds = std::max(1, option(QStringLiteral("--rounds"), 9));

    // `simulateIntervalMs = 0` is set so that, by its name, no simulated activity runs, which fits
    // the benchmark's claim that nothing changes between rounds; `quiet` is set alongside it.
    demo::DemoSettings settings;
    settings.quiet = true;
    settings.simulateIntervalMs = 0;
    settings.violationCount = violations;
    demo::DemoServer server(settings);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "demo server: %s\n", qPrintable(error));
        return 1;
    }
    ApiClient api(*ServerSettings::fromUrl(QUrl(server.baseUrl())).settings, nullptr, nullptr);
    if (!test::DemoFixture::signIn(api, settings.superAdministrator)) {
        std::fprintf(stderr, "cannot sign in\n");
        return 1;
    }

    // The model gets its client and the cleared filter before the wait below. The exit code at the
    // end needs its row count to equal the size of the plain fetch's array.
    security::ViolationsModel model;
    model.setApi(&api);
    model.setIncludeCleared(true);
    // Waits up to 60 s for the first `refreshed`, which ends the initial load, so every timed
    // round refreshes over rows that are already there.
    QSignalSpy first(&model, &ServerListModel::refreshed);
    if (!first.wait(60000)) {
        std::fprintf(stderr, "the first load did not finish: %s\n", qPrintable(model.errorText()));
        return 1;
    }
    // The counters are connected only after the first load, so its inserts are not counted. Each
    // `dataChanged` or `rowsInserted` emission adds one, whatever range it covers.
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&changes] { ++changes; });

    QList<double> refreshMs, plainMs;
    qsizetype rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // `QCoro::waitFor` runs an event loop until the request finishes, so the plain time covers
        // both the round trip and the parse.
        const ApiResponse response = QCoro::waitFor(api.apiRequest(QStringLiteral("/api/security-violations")));
        rows = QJsonDocument::fromJson(response.body).array().size();
        plainMs << double(clock.nsecsElapsed()) / 1e6;

        // The refresh is done when its answer has been merged into the rows.
        QSignalSpy refreshed(&model, &ServerListModel::refreshed);
        clock.restart();
        // The spy was made just before this call, so it can only catch this round's signal; its
        // wait stops the clock at the merge.
        model.refreshSilently();
        if (!refreshed.wait(60000)) {
            std::fprintf(stderr, "the refresh did not finish\n");
            return 1;
        }
        refreshMs << double(clock.nsecsElapsed()) / 1e6;
    }
    const double refresh = median(refreshMs);
    const double plain = median(plainMs);
    std::printf("violations list of %lld rows, %d rounds\n", qlonglong(rows), rounds);
    std::printf("  silent refresh: %.1f ms, plain fetch + parse: %.1f ms\n", refresh, plain);
    std::printf("  ratio: %.2f (goal <= 3)\n", refresh / plain);
    std::printf("  rows signalled as changed over all refreshes: %d (expected 0)\n", changes);
    // The exit code is 0 only when the model holds as many rows as the last plain fetch returned;
    // the ratio and change count are printed but not checked.
    return model.count() == rows ? 0 : 1;
}
