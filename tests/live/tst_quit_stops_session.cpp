// Quitting the program while a stream window is open sends the keep-alive stop before the process
// ends. A program of its own, because the test is the application's quit.

#include "console/live/streamwindowmodel.h"
#include "tests/live/livefixture.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace korvane;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false\nkorvane.*.info=false\n*.warning=false"));
    test::LiveFixture f;
    live::StreamWindowModel window;
    window.setEnvironment(f.environment());
    window.setApi(f.api.get());
    window.setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
    window.start();
    if (!QTest::qWaitFor([&window] { return window.connection() != nullptr; }, 10000)) {
        std::fprintf(stderr, "the stream window did not open its session\n");
        return 1;
    }
    const QString session = window.controller()->sessionId();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec(); // the quit: the window sends its stop on the way out
    const QStringList reasons = f.stopReasons(session);
    if (reasons != QStringList{live::stopreason::Closed}) {
        std::fprintf(stderr, "stops on quit: [%s], expected [Closed]\n", qPrintable(reasons.join(',')));
        return 1;
    }
    std::printf("PASS: quitting sent the keep-alive stop \"Closed\"\n");
    return 0;
}
