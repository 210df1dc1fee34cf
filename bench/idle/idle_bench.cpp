// What an idle console costs: the process's CPU while the signed-in window rests on each built section
// (a large estate from the demo server, nothing touched), against a minimal Qt Quick window resting in
// the same run. Goal: every section within 1 % of a core above the minimal window.
//
//   idle_bench [--seconds N] [--settle-ms N] [--workstations N] [--sections vms,live,...]
//
// Without --sections it measures every section the frame's `pages` table names, so a section added
// there is measured (and guarded) from then on. Run it under xvfb-run (Mesa), as scripts/bench does:
// the offscreen platform draws without pacing and says little about a real display.
//
// The demo server runs as its own process (its CPU is not counted); the minimal window and the
// console each run in a child process of this program that measures itself (getrusage) over the
// same length of time, with its window shown and active.
#include "bench/benchreport.h"
#include "console/auth/signinviewmodel.h"
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/core/windowlocation.h"
#include "console/core/windowstore.h"
#include "console/frame/frameviewmodel.h"
#include "console/net/apiclient.h"
#include "console/net/serversettings.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/demosettings.h"
#include "shell/archive/archivecommands.h"
#include "shell/bridgedispatcher.h"
#include "shell/mainwindowhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJSValue>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace korvane;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

struct Measured {
    double percent = 0; // CPU of this process, in percent of one core
    int frames = 0;     // frames the window drew meanwhile
};

// What the process costs while the event loop runs for `seconds`.
Measured measure(QQuickWindow *window, int seconds)
{
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    runFor(seconds * 1000);
    const double cpu = processCpuSeconds() - before;
    QObject::disconnect(counting);
    return {100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9), frames};
}

void printCpu(const QString &name, const Measured &m, bool active)
{
    std::printf("cpu %s %.3f %s %d\n", qPrintable(name), m.percent, active ? "active" : "inactive", m.frames);
    std::fflush(stdout);
}

// The baseline: the smallest Qt Quick Material window, shown and resting. With `pulse`, a dot in it
// changes twice a second: what one pulse step costs on this display, for reading the figures.
int runMinimal(int seconds, int settleMs, bool pulse)
{
    QQmlApplicationEngine engine;
    engine.loadData(pulse ? "import QtQuick\nimport QtQuick.Controls\n"
                            "ApplicationWindow { width: 1440; height: 900; visible: true; Label { text: \"ready\" }\n"
                            "  Rectangle { id: dot; x: 100; y: 100; width: 7; height: 7; radius: 3.5; color: \"orange\" }\n"
                            "  Timer { interval: 500; repeat: true; running: true;"
                            "          onTriggered: dot.opacity = dot.opacity > 0.5 ? 0.3 : 1 } }"
                          : "import QtQuick\nimport QtQuick.Controls\n"
                            "ApplicationWindow { width: 1440; height: 900; visible: true; Label { text: \"ready\" } }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->requestActivate();
    waitFor([window] { return window->isActive(); }, 5000);
    runFor(settleMs);
    printCpu(pulse ? QStringLiteral("minimal-pulse") : QStringLiteral("minimal"), measure(window, seconds),
             window->isActive());
    return 0;
}

// Objects by a property they have, through QObject children and the item tree (loaded pages and
// delegates are not always QObject children of what shows them).
QObject *findWithProperty(QQuickWindow *window, const char *property)
{
    QList<QObject *> pending{window->contentItem()};
    QSet<QObject *> seen;
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        if (object->metaObject()->indexOfProperty(property) >= 0)
            return object;
        pending.append(object->children());
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            const QList<QQuickItem *> childItems = item->childItems();
            pending.append(QList<QObject *>(childItems.begin(), childItems.end()));
        }
    }
    return nullptr;
}

// The sections the frame can show: the keys of its `pages` table.
QStringList builtSections(QQuickWindow *window)
{
    QObject *holder = nullptr;
    waitFor([&] { return (holder = findWithProperty(window, "pages")) != nullptr; }, 10000);
    if (!holder)
        return {};
    QVariant pages = holder->property("pages");
    if (pages.canConvert<QJSValue>())
        pages = pages.value<QJSValue>().toVariant();
    return pages.toMap().keys();
}

int runConsole(const QUrl &server, int seconds, int settleMs, QStringList sections)
{
    QTemporaryDir home;
    LocalSettings settings(home.filePath(QStringLiteral("settings.ini")));
    Theme theme(&settings, false);
    Theme::setInstance(&theme);

    archive::ArchiveState archiveState;
    archive::ArchiveCommands archive(archiveState, {home.filePath(QStringLiteral("data")), nullptr, nullptr});
    shell::BridgeDispatcher bridge;
    bridge.add(QStringLiteral("archive_get_folder"), [&archive](const BridgeCall &) { return archive.getFolder(); });
    bridge.add(QStringLiteral("archive_free_space"), [&archive](const BridgeCall &) { return archive.freeSpace(); });
    bridge.add(QStringLiteral("device_name"), [](const BridgeCall &) { return BridgeReply::success(QStringLiteral("bench")); });

    WindowLocation location(WindowLocation::origin());
    WindowStore store;
    WindowContext context(&location, &store, &settings, &bridge);
    const ServerSettings::Parsed parsed = ServerSettings::fromUrl(server);
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(parsed.error));
        return 1;
    }
    ApiClient api(*parsed.settings, &settings, nullptr);
    shell::MainWindowHost host(archiveState, [] { return true; });
    if (!host.create(&context, &api, QStringLiteral("KorvaneTeam")))
        return 1;
    QQuickWindow *window = host.window();
    host.showAndFocus();

    // Signed in as the super administrator, who sees every section.
    auth::SignInViewModel *signIn = nullptr;
    waitFor([&] { return (signIn = window->findChild<auth::SignInViewModel *>()) != nullptr; }, 20000);
    if (!signIn) {
        std::fprintf(stderr, "no sign-in screen\n");
        return 1;
    }
    const demo::DemoSettings accounts;
    signIn->setProperty("email", accounts.superAdministrator.email);
    signIn->setProperty("password", accounts.superAdministrator.password);
    signIn->submit();
    FrameViewModel *frame = nullptr;
    waitFor([&] { return (frame = window->findChild<FrameViewModel *>()) && frame->store() && frame->store()->loaded(); },
            60000);
    if (!frame || !frame->store() || !frame->store()->loaded()) {
        std::fprintf(stderr, "not signed in, or the estate did not load\n");
        return 1;
    }
    if (sections.isEmpty())
        sections = builtSections(window);
    std::printf("sections %s\n", qPrintable(sections.join(QLatin1Char(','))));
    std::printf("estate %d\n", frame->store()->count());
    std::fflush(stdout);

    for (const QString &section : std::as_const(sections)) {
        frame->chooseSection(section);
        if (frame->currentSection() != section) {
            std::fprintf(stderr, "the frame did not show %s\n", qPrintable(section));
            return 1;
        }
        window->requestActivate();
        runFor(settleMs);
        printCpu(section, measure(window, seconds), window->isActive());
    }
    return 0;
}

struct Sample {
    QString name;
    double percent = 0;
    bool active = false;
    int frames = 0;
};

// Runs this program as a child in `mode` and collects its "cpu NAME PERCENT active" lines.
QList<Sample> runChild(const QStringList &arguments, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QList<Sample> samples;
    if (!child.waitForStarted(10000) || !child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(3000);
        std::fprintf(stderr, "a measuring child did not finish\n");
        return samples;
    }
    static const QRegularExpression line(QStringLiteral("^cpu (\\S+) ([0-9.]+) (active|inactive) (\\d+)$"));
    for (const QByteArray &raw : child.readAllStandardOutput().split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        if (const QRegularExpressionMatch m = line.match(text); m.hasMatch())
            samples.append({m.captured(1), m.captured(2).toDouble(), m.captured(3) == QLatin1String("active"),
                            m.captured(4).toInt()});
        else if (!text.isEmpty())
            std::printf("  %s\n", qPrintable(text));
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        std::fprintf(stderr, "a measuring child failed (code %d)\n", child.exitCode());
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    Theme::installFonts();
    // As the program: diagnostics stay quiet unless asked for (writing them would cost CPU too).
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false"));

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of each measurement."), QStringLiteral("N"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("settle-ms"), QStringLiteral("Rest before each measurement."),
                      QStringLiteral("MS"), QStringLiteral("4000")});
    parser.addOption({QStringLiteral("workstations"), QStringLiteral("Size of the demo estate."), QStringLiteral("N"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("sections"), QStringLiteral("Sections to measure (default: every built one)."),
                      QStringLiteral("ids")});
    parser.addOption({QStringLiteral("child-minimal"), QStringLiteral("Internal: measure the minimal window.")});
    parser.addOption({QStringLiteral("pulse"), QStringLiteral("Internal: with a dot changing twice a second.")});
    parser.addOption({QStringLiteral("child-console"), QStringLiteral("Internal: measure the console."),
                      QStringLiteral("server")});
    parser.addHelpOption();
    parser.process(app);

    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());
    const int settleMs = std::max(0, parser.value(QStringLiteral("settle-ms")).toInt());
    const QStringList sections = parser.value(QStringLiteral("sections")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parser.isSet(QStringLiteral("child-minimal")))
        return runMinimal(seconds, settleMs, parser.isSet(QStringLiteral("pulse")));
    if (parser.isSet(QStringLiteral("child-console")))
        return runConsole(QUrl(parser.value(QStringLiteral("child-console"))), seconds, settleMs, sections);

    // The demo server with a large estate, in a process of its own.
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(DEMO_SERVER_BINARY),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet"), QStringLiteral("--exit-with-parent"),
                  QStringLiteral("--workstations"), parser.value(QStringLiteral("workstations"))});
    QByteArray banner;
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QRegularExpressionMatch address;
    QDeadlineTimer deadline(60000);
    while (!(address = listening.match(QString::fromUtf8(banner))).hasMatch() && !deadline.hasExpired() &&
           server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(500);
        banner += server.readAllStandardOutput();
    }
    if (!address.hasMatch()) {
        std::fprintf(stderr, "the demo server did not start\n");
        return 1;
    }
    QObject::connect(&server, &QProcess::readyReadStandardOutput, &server, [&server] { server.readAllStandardOutput(); });

    std::printf("idle_bench: %d s per measurement, %s workstations, platform %s\n", seconds,
                qPrintable(parser.value(QStringLiteral("workstations"))), qPrintable(QGuiApplication::platformName()));
    const int childTimeout = 10 * 60 * 1000;
    const QStringList timing{QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--settle-ms"),
                             QString::number(settleMs)};
    const QList<Sample> minimal = runChild(QStringList{QStringLiteral("--child-minimal")} + timing, childTimeout);
    const QList<Sample> minimalPulse =
        runChild(QStringList{QStringLiteral("--child-minimal"), QStringLiteral("--pulse")} + timing, childTimeout);
    if (minimalPulse.size() == 1)
        std::printf("for reading the figures: the minimal window with one dot changing twice a second costs "
                    "%.2f %% of a core (%.2f frames/s)\n",
                    minimalPulse.first().percent, double(minimalPulse.first().frames) / seconds);
    QStringList consoleArgs = QStringList{QStringLiteral("--child-console"), address.captured(1)} + timing;
    if (!sections.isEmpty())
        consoleArgs << QStringLiteral("--sections") << sections.join(QLatin1Char(','));
    const QList<Sample> console = runChild(consoleArgs, childTimeout);
    if (minimal.size() != 1 || console.isEmpty()) {
        std::fprintf(stderr, "no figures\n");
        return 1;
    }

    const double base = minimal.first().percent;
    std::printf("\n%-14s %10s %10s %8s %8s\n", "section", "CPU %", "minimal %", "above", "frames/s");
    bool allMet = true;
    for (const Sample &s : console) {
        const double above = s.percent - base;
        const bool met = above <= 1.0;
        allMet = allMet && met;
        std::printf("%-14s %10.2f %10.2f %+8.2f %8.2f %s%s\n", qPrintable(s.name), s.percent, base, above,
                    double(s.frames) / seconds, met ? "met" : "NOT MET", s.active ? "" : " (window not active)");
        bench::reportRow("idle " + s.name.toStdString(), bench::formatNumber(s.percent, 2) + " % of a core",
                         bench::formatNumber(base, 2) + " % (minimal window)",
                         (above >= 0 ? "+" : "") + bench::formatNumber(above, 2), "<= +1 % of a core", met);
    }
    std::printf("%s\n", allMet ? "every section met its goal" : "some sections did not meet their goal");
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
