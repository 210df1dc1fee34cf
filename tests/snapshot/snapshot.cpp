// Renders chosen screens of the real main window to PNG files, for people to look at.
//
//   korvaneteam-snapshot --out DIR NAME=ADDRESS[@dark|@light] ...
//
// Each screen starts from a fresh window at ADDRESS in the given theme and is saved as DIR/NAME.png
// once the window has drawn a few frames.
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"
#include "console/ui/theme.h"
#include "shell/mainwindowhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace korvane;

namespace {

bool renderScreen(const QString &name, const QString &address, bool dark, const QDir &out, int settleMs)
{
    QTemporaryDir home;
    LocalSettings settings(home.filePath(QStringLiteral("settings.ini")));
    Theme theme(&settings, false);
    theme.setDark(dark);
    Theme::setInstance(&theme);
    WindowLocation location(WindowLocation::origin().resolved(QUrl(address)));
    WindowStore store;
    WindowContext context(&location, &store, &settings, nullptr);

    // No server answers here: screens show what they show before or without one.
    ApiClient api(*ServerSettings::fromUrl(QUrl(QStringLiteral("http://127.0.0.1:9"))).settings, &settings, nullptr);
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
    bool ok = true;
    for (const QString &screen : parser.positionalArguments()) {
        const qsizetype eq = screen.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "not a screen: %s\n", qPrintable(screen));
            ok = false;
            continue;
        }
        QString address = screen.mid(eq + 1);
        bool dark = false;
        if (address.endsWith(QLatin1String("@dark"))) {
            dark = true;
            address.chop(5);
        } else if (address.endsWith(QLatin1String("@light"))) {
            address.chop(6);
        }
        ok = renderScreen(screen.left(eq), address, dark, out, parser.value(QStringLiteral("settle")).toInt()) && ok;
    }
    return ok ? 0 : 1;
}
