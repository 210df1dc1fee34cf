// Frame times while the Virtual Machines table and the Employees table scroll through a large estate from
// the demo server, against a plain ListView of the same number of one-line rows scrolled the same way in
// the same run.
// Run it on a real display or under xvfb-run (Mesa): the offscreen platform does not pace frames.
//
//   scroll_bench [--workstations N] [--frames N]
#include "bench/benchreport.h"
#include "console/access/capabilityset.h"
#include "console/core/localsettings.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "tests/integration/demofixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// Each macro pulls in a statically linked QML plugin, so the sections' module imports resolve
// without loading plugins from disk.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_EmployeesPlugin)

using namespace korvane;

namespace {

// Summary of one scroll run, filled from the sorted swap intervals; it stays all zeroes when no
// interval was recorded.
struct FrameTimes {
    double medianMs = 0;
    double p95Ms = 0;
    double worstMs = 0;
    int slowFrames = 0; // took longer than two refresh intervals
    int frames = 0;
};

// Scrolls `table` by `step` pixels at every swapped frame, from the top until `frames` frames were drawn
// (wrapping at the end), and times the interval between swaps.
FrameTimes scroll(QQuickView &view, QQuickItem *table, int frames, double step)
{
    QList<double> intervals;
    intervals.reserve(frames);
    QElapsedTimer clock;
    // The first swap only starts the clock, so `frames` intervals take `frames + 1` swaps.
    bool started = false;
    // Scrolling wraps within this range. With 10,000 plain rows of 56 px: 560,000 − 900 = 559,100
    // px.
    const double maxY = std::max(0.0, table->property("contentHeight").toDouble() - table->height());
    double y = 0;
    QEventLoop loop;
    // `loop` is the connection's context, so the handler is disconnected when this function
    // returns.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        if (started)
            intervals.append(double(clock.nsecsElapsed()) / 1e6);
        started = true;
        clock.restart();
        // The count is checked before moving, so the last swap ends the loop without scheduling
        // another scroll.
        if (intervals.size() >= frames) {
            loop.quit();
            return;
        }
        y += step;
        if (y > maxY)
            y = 0;
        table->setProperty("contentY", y);
    });
    // Requests one frame so that the first `frameSwapped` arrives and starts the chain; each later
    // frame is driven by the `contentY` change.
    view.update();
    loop.exec();

    FrameTimes result;
    result.frames = int(intervals.size());
    if (intervals.isEmpty())
        return result;
    // The refresh interval comes from the view's screen; `max(1.0, …)` keeps a reported rate of 0
    // from dividing by zero. At 60 Hz it is 16.67 ms, so a slow frame is over 33.3 ms.
    const double refreshMs = 1000.0 / std::max(1.0, double(view.screen()->refreshRate()));
    for (double ms : std::as_const(intervals))
        result.slowFrames += ms > 2 * refreshMs ? 1 : 0;
    std::sort(intervals.begin(), intervals.end());
    // For an even count this is the upper middle: 600 intervals give index 300.
    result.medianMs = intervals.at(intervals.size() / 2);
    // 600 × 0.95 = 570, the 571st smallest interval; the index stays below the size for any
    // non-empty list.
    result.p95Ms = intervals.at(qsizetype(intervals.size() * 0.95));
    result.worstMs = intervals.last();
    return result;
}

// One 56 px Text per row. The model is the integer context property `rows`, so no data is read per
// row.
const char *plainTable = R"(
import QtQuick
ListView {
    objectName: "vmTable"
    width: 1440; height: 900
    model: rows
    delegate: Text { required property int index; width: ListView.view.width; height: 56; text: "Row " + index }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Defaults apply when a flag is absent. `indexOf > 0` skips the program path, and a flag with
    // no value gives 0.
    int count = 10000;
    int frames = 600;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--workstations")); i > 0)
        count = args.value(i + 1).toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--frames")); i > 0)
        frames = args.value(i + 1).toInt();

    // Settings go to a temporary file, and this theme is made the shared instance before any view
    // loads QML.
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    Theme theme(&settings, false);
    Theme::setInstance(&theme);

    test::DemoFixture demo(900, count);
    auto api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator)) {
        std::fprintf(stderr, "cannot sign in to the demo server\n");
        return 1;
    }
    WorkstationStore store(api.get());
    QSignalSpy applied(&store, &WorkstationStore::estateApplied);
    store.reload();
    // Loading counts as failed when it takes over 120 s or yields fewer rows than requested.
    if (!applied.wait(120000) || store.rowCount() < count) {
        std::fprintf(stderr, "the estate did not load\n");
        return 1;
    }

    // 56 × 0.6 = 33.6 px per frame.
    const double step = 56.0 * 0.6; // a brisk flick: more than half a row per frame

    // The baseline: the simplest possible rows over a model of the same size.
    QQuickView plain;
    plain.engine()->rootContext()->setContextProperty(QStringLiteral("rows"), count);
    QQmlComponent component(plain.engine());
    component.setData(plainTable, QUrl());
    auto *plainRoot = qobject_cast<QQuickItem *>(component.create());
    if (!plainRoot) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The view takes the already created root, so the plain list is shown without a source URL.
    plain.setContent(QUrl(), &component, plainRoot);
    plain.resize(1440, 900);
    plain.show();
    const FrameTimes base = scroll(plain, plainRoot, frames, step);
    // Each view is hidden after its run so that only one window renders while the next one is
    // measured.
    plain.hide();

    QQuickView view;
    // Adds the resource root to the import paths so the section's module imports resolve from
    // compiled-in resources.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setInitialProperties({{"store", QVariant::fromValue(&store)}, {"role", QStringLiteral("SuperAdministrator")}});
    // The root item follows the view, so the 1440×900 resize applies to the section.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/KorvaneTeam/Workstations/VirtualMachinesSection.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.resize(1440, 900);
    view.show();
    // The table is found by object name; the plain list above carries the same name.
    auto *table = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("vmTable"));
    if (!table) {
        std::fprintf(stderr, "no table\n");
        return 1;
    }
    const FrameTimes vms = scroll(view, table, frames, step);
    view.hide();

    // The Employees section over the same store.
    CapabilitySet capabilities(api.get());
    // `capabilities` is declared before this view, so it is destroyed after the view that holds it
    // as a property.
    QQuickView people;
    people.engine()->addImportPath(QStringLiteral("qrc:/"));
    people.setInitialProperties({{"api", QVariant::fromValue(api.get())},
                                 {"store", QVariant::fromValue(&store)},
                                 {"capabilities", QVariant::fromValue(&capabilities)},
                                 {"role", QStringLiteral("SuperAdministrator")}});
    people.setResizeMode(QQuickView::SizeRootObjectToView);
    people.setSource(QUrl(QStringLiteral("qrc:/KorvaneTeam/Employees/EmployeesSection.qml")));
    if (people.status() != QQuickView::Ready) {
        for (const QQmlError &error : people.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    people.resize(1440, 900);
    people.show();
    auto *peopleTable = people.rootObject()->findChild<QQuickItem *>(QStringLiteral("employeesTable"));
    if (!peopleTable) {
        std::fprintf(stderr, "no employees table\n");
        return 1;
    }
    // 33.6 × 52 / 56 = 31.2 px, which is 0.6 of a 52 px row.
    const FrameTimes employees = scroll(people, peopleTable, frames, step * 52.0 / 56.0);

    std::printf("platform: %s, refresh %.0f Hz, %d workstations, %d frames each\n",
                qPrintable(QGuiApplication::platformName()), view.screen()->refreshRate(), count, frames);
    std::printf("plain list:  median %.2f ms, p95 %.2f ms, worst %.2f ms, %d slow frames\n", base.medianMs,
                base.p95Ms, base.worstMs, base.slowFrames);
    std::printf("vm table:    median %.2f ms, p95 %.2f ms, worst %.2f ms, %d slow frames\n", vms.medianMs,
                vms.p95Ms, vms.worstMs, vms.slowFrames);
    // The ratio prints 0 when the baseline p95 is 0.
    std::printf("ratio (p95 vm table / p95 plain list): %.2f\n", base.p95Ms > 0 ? vms.p95Ms / base.p95Ms : 0.0);
    std::printf("employees:   median %.2f ms, p95 %.2f ms, worst %.2f ms, %d slow frames\n", employees.medianMs,
                employees.p95Ms, employees.worstMs, employees.slowFrames);
    const double employeesRatio = base.p95Ms > 0 ? employees.p95Ms / base.p95Ms : 0.0;
    // Only the Employees table goes to the report, with a goal of at most 2× the plain list's p95;
    // the VM table is printed only.
    bench::reportRow("employees table scroll p95 (" + std::to_string(count) + " workstations)",
                     bench::formatNumber(employees.p95Ms, 2) + " ms", bench::formatNumber(base.p95Ms, 2) + " ms (plain list)",
                     bench::formatNumber(employeesRatio, 2), "<= 2x", employeesRatio <= 2.0);
    // The exit code is 0 only when all three runs recorded exactly `frames` intervals.
    return vms.frames == frames && base.frames == frames && employees.frames == frames ? 0 : 1;
}
