// Renders chosen screens of the real main window to PNG files, for people to look at.
//
//   korvaneteam-snapshot --out DIR NAME=ADDRESS[@dark|@light][:STEP[,STEP...]] ...
//
// Each screen starts from a fresh window at ADDRESS in the given theme, talking to an in-process demo
// server, takes the STEPs in order and is saved as DIR/NAME.png once the window has drawn a few frames.
// Steps: forgot, code, error, signedin (on the sign-in screen); reconnecting, down (the live-status
// connection lost, or given up after its retries); drawer (the narrow layout's navigation drawer
// open); WIDTHxHEIGHT (the window's size, e.g. 820x900).
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/auth/signinviewmodel.h"
#include "console/frame/frameviewmodel.h"
#include "demo/hubserver.h"
#include "console/net/apiclient.h"
#include "demo/demoserver.h"
#include "console/ui/theme.h"
#include "shell/mainwindowhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <cstdio>

using namespace korvane;

namespace {

void waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The live-status connection drops and the server refuses it from then on; with `untilDown` the
// retries run on a fast clock until the console gives up.
bool loseLiveStatus(QQuickWindow *window, demo::DemoServer &server, bool untilDown)
{
    auto *frame = window->findChild<FrameViewModel *>();
    if (!frame || !frame->store())
        return false;
    WorkstationStore *store = frame->store();
    waitFor([store] { return store->liveStatusText() == QLatin1String("live"); });
    if (untilDown) {
        HubTimings quick;
        quick.timeScale = 0.01;
        frame->setHubTimings(quick);
        store->reconnectLiveStatus();
        waitFor([store] { return store->liveStatusText() == QLatin1String("live"); });
    }
    server.hub().refuseNewConnectionsFor(600000);
    server.hub().dropAllConnections();
    const QString wanted = untilDown ? QStringLiteral("down") : QStringLiteral("reconnecting");
    waitFor([store, wanted] { return store->liveStatusText() == wanted; });
    return store->liveStatusText() == wanted;
}

// One step, as a person (or the network) would take it.
bool takeStep(QQuickWindow *window, const QString &step, demo::DemoServer &server,
              const demo::DemoSettings &accounts)
{
    static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)$"));
    if (const auto match = size.match(step); match.hasMatch()) {
        window->resize(match.captured(1).toInt(), match.captured(2).toInt());
        QTest::qWait(300);
        return true;
    }
    if (step == QLatin1String("reconnecting") || step == QLatin1String("down"))
        return loseLiveStatus(window, server, step == QLatin1String("down"));
    if (step == QLatin1String("drawer")) {
        QObject *drawer = nullptr;
        waitFor([&] { return (drawer = window->findChild<QObject *>(QStringLiteral("navigationDrawer"))) != nullptr; });
        if (!drawer)
            return false;
        QMetaObject::invokeMethod(drawer, "open");
        QTest::qWait(500);
        return drawer->property("opened").toBool();
    }

    auth::SignInViewModel *signIn = nullptr;
    waitFor([&] { return (signIn = window->findChild<auth::SignInViewModel *>()) != nullptr; });
    if (!signIn)
        return false;
    const auto fill = [signIn](const QString &email, const QString &password) {
        signIn->setProperty("email", email);
        signIn->setProperty("password", password);
    };
    if (step == QLatin1String("forgot")) {
        signIn->showView(QStringLiteral("forgot"));
    } else if (step == QLatin1String("code")) {
        fill(accounts.secured.email, accounts.secured.password);
        signIn->submit();
        waitFor([signIn] { return signIn->codeStep(); });
    } else if (step == QLatin1String("error")) {
        fill(accounts.administrator.email, QStringLiteral("not the password"));
        signIn->submit();
        waitFor([signIn] { return !signIn->errorText().isEmpty(); });
    } else if (step == QLatin1String("signedin")) {
        fill(accounts.superAdministrator.email, accounts.superAdministrator.password);
        signIn->submit();
        waitFor([window] { return !window->findChild<auth::SignInViewModel *>(); });
        QTest::qWait(500); // the administrator's record arrives
    } else {
        return false;
    }
    return true;
}

bool renderScreen(const QString &name, const QString &address, const QStringList &steps, bool dark,
                  const QDir &out, int settleMs, demo::DemoServer &server, const demo::DemoSettings &accounts)
{
    QTemporaryDir home;
    LocalSettings settings(home.filePath(QStringLiteral("settings.ini")));
    Theme theme(&settings, false);
    theme.setDark(dark);
    Theme::setInstance(&theme);
    WindowLocation location(WindowLocation::origin().resolved(QUrl(address)));
    WindowStore store;
    WindowContext context(&location, &store, &settings, nullptr);

    ApiClient api(*ServerSettings::fromUrl(QUrl(server.baseUrl())).settings, &settings, nullptr);
    archive::ArchiveState archiveState;
    shell::MainWindowHost host(archiveState, [] { return true; });
    if (!host.create(&context, &api, QStringLiteral("KorvaneTeam — Workstation Monitoring Console")))
        return false;
    QQuickWindow *window = host.window();
    host.showAndFocus();

    QEventLoop loop;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (++frames == 3)
            QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    for (const QString &step : steps) {
        if (!takeStep(window, step, server, accounts)) {
            std::fprintf(stderr, "cannot take the step %s on %s\n", qPrintable(step), qPrintable(name));
            return false;
        }
    }
    QTest::qWait(settleMs);

    const QString file = out.filePath(name + QStringLiteral(".png"));
    const bool saved = window->grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    Theme::installFonts();

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"),
                      QStringLiteral("snapshots")});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("Milliseconds to wait after the first frames."),
                      QStringLiteral("ms"), QStringLiteral("600")});
    parser.addPositionalArgument(QStringLiteral("screens"), QStringLiteral("NAME=ADDRESS[@dark|@light] ..."));
    parser.addHelpOption();
    parser.process(app);

    QDir out(parser.value(QStringLiteral("out")));
    out.mkpath(QStringLiteral("."));

    demo::DemoSettings accounts;
    accounts.quiet = true;
    accounts.simulateIntervalMs = 0;
    demo::DemoServer server(accounts);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "demo server: %s\n", qPrintable(error));
        return 1;
    }

    bool ok = true;
    for (const QString &screen : parser.positionalArguments()) {
        const qsizetype eq = screen.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "not a screen: %s\n", qPrintable(screen));
            ok = false;
            continue;
        }
        QString address = screen.mid(eq + 1);
        QStringList steps;
        if (const qsizetype colon = address.lastIndexOf(QLatin1Char(':')); colon > 0) {
            steps = address.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            address.truncate(colon);
        }
        bool dark = false;
        if (address.endsWith(QLatin1String("@dark"))) {
            dark = true;
            address.chop(5);
        } else if (address.endsWith(QLatin1String("@light"))) {
            address.chop(6);
        }
        ok = renderScreen(screen.left(eq), address, steps, dark, out, parser.value(QStringLiteral("settle")).toInt(),
                          server, accounts) &&
             ok;
        // The next screen finds the hub as a fresh server would have it.
        server.hub().refuseNewConnectionsFor(0);
    }
    return ok ? 0 : 1;
}
