#include "demo/demoserver.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int stopPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up and quits.
void requestStop(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

// Ctrl+C or a launcher's terminate stops the server politely, so the hub can say goodbye to its clients.
void stopOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}
// The launcher keeps the other end of our standard input open while it lives; its end (however the
// launcher ended) stops the server as a signal would.
void stopAtEndOfInput(QCoreApplication &app)
{
    std::thread([&app] {
        char buffer[256];
        for (;;) {
            const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0 || (got < 0 && errno == EINTR))
                continue;
            break;
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvaneteam-demo-server"));

    QString error;
    const auto settings = korvane::demo::DemoSettings::fromCommandLine(app.arguments(), &error);
    if (!settings) {
        QTextStream(stderr) << error << '\n';
        return error.startsWith(QStringLiteral("Usage:")) ? 0 : 2;
    }

    korvane::demo::DemoServer server(*settings);
    if (!server.start(&error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << server.banner();
    out.flush();

    stopOnSignals(app);
    if (settings->exitWithParent)
        stopAtEndOfInput(app);
    return app.exec();
}
