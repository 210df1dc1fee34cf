#pragma once

// The shared part of the scrolling benchmarks: a large estate from an in-process demo server, frame
// times while a view scrolls a fixed number of pixels per frame, and the baseline every one of them is
// read against: a plain ListView of the same number of one-line rows scrolled the same way in the same
// run. Run them on a real display or under xvfb-run (Mesa): the offscreen platform does not pace frames.
//
// A benchmark gives the section to load, its initial properties and the object name of the view that
// scrolls:
//
//   int main(int argc, char **argv)
//   {
//       return korvane::bench::runScrollBench(argc, argv, {"card grid", "card_scroll_bench",
//           "qrc:/KorvaneTeam/Analytics/DashboardSection.qml", "cardGrid",
//           [](ApiClient *api, WorkstationStore *store) { return QVariantMap{...}; }});
//   }
#include "bench/benchreport.h"
#include "console/core/localsettings.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "tests/integration/demofixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace korvane::bench {

struct FrameTimes {
    double medianMs = 0;
    double p95Ms = 0;
    double worstMs = 0;
    int slowFrames = 0; // took longer than two refresh intervals
    int frames = 0;
};

// Scrolls `flickable` by `step` pixels at every swapped frame, from the top until `frames` frames were
// drawn (wrapping at the end), and times the interval between swaps.
inline FrameTimes scrollFrames(QQuickView &view, QQuickItem *flickable, int frames, double step)
{
    QList<double> intervals;
    intervals.reserve(frames);
    QElapsedTimer clock;
    bool started = false;
    const double maxY = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
    double y = 0;
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        if (started)
            intervals.append(double(clock.nsecsElapsed()) / 1e6);
        started = true;
        clock.restart();
        if (intervals.size() >= frames) {
            loop.quit();
            return;
        }
        y += step;
        if (y > maxY)
            y = 0;
        flickable->setProperty("contentY", y);
    });
    view.update();
    loop.exec();

    FrameTimes result;
    result.frames = int(intervals.size());
    if (intervals.isEmpty())
        return result;
    const double refreshMs = 1000.0 / std::max(1.0, double(view.screen()->refreshRate()));
    for (double ms : std::as_const(intervals))
        result.slowFrames += ms > 2 * refreshMs ? 1 : 0;
    std::sort(intervals.begin(), intervals.end());
    result.medianMs = intervals.at(intervals.size() / 2);
    result.p95Ms = intervals.at(qsizetype(intervals.size() * 0.95));
    result.worstMs = intervals.last();
    return result;
}

// The baseline: the simplest possible rows over a model of `rows` entries.
inline constexpr const char *PlainListQml =
    "import QtQuick\n"
    "ListView {\n"
    "    width: 1440; height: 900\n"
    "    model: rows\n"
    "    delegate: Text { required property int index; width: ListView.view.width; height: 56; text: \"Row \" + index }\n"
    "}\n";

struct ScrollSection {
    std::string label;     // "card grid"
    std::string benchName; // the name in the benchmark table
    QString url;           // the section's QML
    QString viewName;      // the object name of the view that scrolls
    std::function<QVariantMap(ApiClient *, WorkstationStore *)> properties;
};

inline int runScrollBench(int argc, char **argv, const ScrollSection &section)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    int count = 10000;
    int frames = 600;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--workstations")); i > 0)
        count = args.value(i + 1).toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--frames")); i > 0)
        frames = args.value(i + 1).toInt();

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
    if (!applied.wait(120000) || store.rowCount() < count) {
        std::fprintf(stderr, "the estate did not load\n");
        return 1;
    }

    const double step = 56.0 * 0.6; // a brisk flick: more than half a row per frame

    QQuickView plain;
    plain.engine()->rootContext()->setContextProperty(QStringLiteral("rows"), count);
    QQmlComponent component(plain.engine());
    component.setData(PlainListQml, QUrl());
    auto *plainRoot = qobject_cast<QQuickItem *>(component.create());
    if (!plainRoot) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    plain.setContent(QUrl(), &component, plainRoot);
    plain.resize(1440, 900);
    plain.show();
    const FrameTimes base = scrollFrames(plain, plainRoot, frames, step);
    plain.hide();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setInitialProperties(section.properties(api.get(), &store));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(section.url));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.resize(1440, 900);
    view.show();
    QQuickItem *flickable = view.rootObject()->findChild<QQuickItem *>(section.viewName);
    // A view that gets its model a turn after the page is complete (the dashboard's grid).
    const auto modelless = [flickable] {
        const QVariant model = flickable->property("model");
        return !model.isValid() || model.isNull();
    };
    for (int turn = 0; turn < 50 && flickable && modelless(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!flickable) {
        std::fprintf(stderr, "no %s\n", qPrintable(section.viewName));
        return 1;
    }
    const FrameTimes measured = scrollFrames(view, flickable, frames, step);

    std::printf("platform: %s, refresh %.0f Hz, %d workstations, %d frames each\n",
                qPrintable(QGuiApplication::platformName()), view.screen()->refreshRate(), count, frames);
    std::printf("plain list:  median %.2f ms, p95 %.2f ms, worst %.2f ms, %d slow frames\n", base.medianMs,
                base.p95Ms, base.worstMs, base.slowFrames);
    std::printf("%-12s median %.2f ms, p95 %.2f ms, worst %.2f ms, %d slow frames\n", (section.label + ":").c_str(),
                measured.medianMs, measured.p95Ms, measured.worstMs, measured.slowFrames);
    const double ratio = base.p95Ms > 0 ? measured.p95Ms / base.p95Ms : 0.0;
    std::printf("ratio (p95 %s / p95 plain list): %.2f\n", section.label.c_str(), ratio);
    // No goal is set for these: the figure is read against the plain list (slow frames are what users see).
    reportRow(section.benchName + " p95 frame", formatNumber(measured.p95Ms, 2) + " ms",
              formatNumber(base.p95Ms, 2) + " ms", formatNumber(ratio, 2),
              "no slow frames (" + std::to_string(measured.slowFrames) + ")", measured.slowFrames == 0);
    return measured.frames == frames && base.frames == frames ? 0 : 1;
}

} // namespace korvane::bench
