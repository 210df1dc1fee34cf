// Cold start to the first rendered frame of the main window, as a ratio against a minimal Qt Quick
// window measured in the same run (goal: at most 1.5).
//
//   startup_bench [--runs N]
//
// Both programs run alternately as fresh processes in the same environment; each time is from the
// spawn to the "first-frame" line on its output. The medians and their ratio are printed, and the split
// of the console's time: its start-up marks (KORVANETEAM_STARTUP_TRACE), each the median over the runs
// of the time since the previous mark, and what comes before `main` (loading the program and its
// libraries).
#include "bench/benchreport.h"

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The start-up marks of one run, in order: name and milliseconds since `main`.
using Marks = QList<QPair<QString, double>>;

double timeToFirstFrame(const QString &program, const QProcessEnvironment &env, Marks *marks = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("first-frame")) {
        if (!process.waitForReadyRead(30000))
            return -1;
        out += process.readAllStandardOutput();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(5000))
        process.kill();
    if (marks) {
        static const QRegularExpression mark(QStringLiteral("^startup-mark (\\S+) ([0-9.]+)$"));
        for (const QByteArray &line : out.split('\n')) {
            if (const auto m = mark.match(QString::fromUtf8(line).trimmed()); m.hasMatch())
                marks->append({m.captured(1), m.captured(2).toDouble()});
        }
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 9;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args.at(i + 1).toInt());

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVANETEAM_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));

    const QString console = QStringLiteral(KORVANETEAM_BINARY);
    const QString baseline = QStringLiteral(MINIMAL_WINDOW_BINARY);
    // One warm-up each, so both find the same files in the page cache.
    timeToFirstFrame(console, env);
    timeToFirstFrame(baseline, env);

    QProcessEnvironment traced = env;
    traced.insert(QStringLiteral("KORVANETEAM_STARTUP_TRACE"), QStringLiteral("1"));
    std::vector<double> consoleTimes, baselineTimes;
    QStringList markOrder;
    QMap<QString, std::vector<double>> steps; // time since the previous mark, per run
    std::vector<double> beforeMain;
    for (int i = 0; i < runs; ++i) {
        baselineTimes.push_back(timeToFirstFrame(baseline, env));
        Marks marks;
        consoleTimes.push_back(timeToFirstFrame(console, traced, &marks));
        double previous = 0;
        for (const auto &[name, at] : std::as_const(marks)) {
            if (!markOrder.contains(name))
                markOrder.append(name);
            steps[name].push_back(at - previous);
            previous = at;
        }
        if (!marks.isEmpty())
            beforeMain.push_back(consoleTimes.back() - marks.last().second);
        if (baselineTimes.back() < 0 || consoleTimes.back() < 0) {
            std::fprintf(stderr, "a program did not report its first frame\n");
            return 1;
        }
    }
    const double c = median(consoleTimes), b = median(baselineTimes);
    std::printf("startup: korvaneteam %.1f ms, minimal Qt Quick window %.1f ms (median of %d)\n", c, b, runs);
    std::printf("startup ratio (goal <= 1.5): %.2f\n", c / b);
    if (!beforeMain.empty()) {
        std::printf("split of the console's start (median ms of each step):\n");
        std::printf("  %-24s %8.1f\n", "before main + exit print", median(beforeMain));
        for (const QString &name : std::as_const(markOrder))
            std::printf("  %-24s %8.1f\n", qPrintable(name), median(steps.value(name)));
    }
    korvane::bench::reportRow("startup first frame", korvane::bench::formatNumber(c) + " ms",
                              korvane::bench::formatNumber(b) + " ms (minimal Material window)",
                              korvane::bench::formatNumber(c / b, 2), "<= 1.5x", c / b <= 1.5);
    return 0;
}
