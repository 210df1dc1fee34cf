// Renders chosen screens of the real main window to PNG files, for people to look at.
//
//   korvaneteam-snapshot --out DIR NAME=ADDRESS[@dark|@light][:STEP] ...
//
// Each screen starts from a fresh window at ADDRESS in the given theme, talking to an in-process demo
// server, optionally takes one STEP on the sign-in screen (forgot, code, error, signedin), and is saved
// as DIR/NAME.png once the window has drawn a few frames.
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/auth/signinviewmodel.h"
#include "console/net/apiclient.h"
#include "demo/demoserver.h"
#include "console/ui/theme.h"
#include "shell/mainwindowhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QQuickStyle>
#include <QQuickWindow>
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

// One step on the sign-in screen, as a person would take it.
bool takeStep(QQuickWindow *window, const QString &step, const demo::DemoSettings &accounts)
{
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

bool renderScreen(const QString &name, const QString &address, const QString &step, bool dark, const QDir &out,
                  int settleMs, const QUrl &server, const demo::DemoSettings &accounts)
{
    QTemporaryDir home;
    LocalSettings settings(home.filePath(QStringLiteral("settings.ini")));
    Theme theme(&settings, false);
    theme.setDark(dark);
    Theme::setInstance(&theme);
    WindowLocation location(WindowLocation::origin().resolved(QUrl(address)));
    WindowStore store;
    WindowContext context(&location, &store, &settings, nullptr);

    ApiClient api(*ServerSettings::fromUrl(server).settings, &settings, nullptr);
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
    if (!step.isEmpty() && !takeStep(window, step, accounts)) {
        std::fprintf(stderr, "cannot take the step %s on %s\n", qPrintable(step), qPrintable(name));
        return false;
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
        QString step;
        if (const qsizetype colon = address.lastIndexOf(QLatin1Char(':')); colon > 0) {
            step = address.mid(colon + 1);
            address.truncate(colon);
        }
        bool dark = false;
        if (address.endsWith(QLatin1String("@dark"))) {
            dark = true;
            address.chop(5);
        } else if (address.endsWith(QLatin1String("@light"))) {
            address.chop(6);
        }
        ok = renderScreen(screen.left(eq), address, step, dark, out, parser.value(QStringLiteral("settle")).toInt(),
                          QUrl(server.baseUrl()), accounts) &&
             ok;
    }
    return ok ? 0 : 1;
}
