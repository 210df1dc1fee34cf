#include "shell/shell.h"

#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/core/windowlocation.h"
#include "console/core/windowstore.h"
#include "console/auth/ssobrowserbridge.h"
#include "console/live/viewingapi.h"
#include "console/net/apiclient.h"
#include "console/net/secretstore.h"
#include "console/net/serversettings.h"
#include "console/ui/theme.h"
#include "shell/appidentity.h"
#include "shell/demoserver.h"
#include "shell/dialogfolderpicker.h"
#include "shell/filecommands.h"
#include "shell/filepicker.h"
#include "shell/launchargs.h"
#include "shell/logging.h"
#include "shell/mainwindowhost.h"
#include "shell/quitsignals.h"
#include "shell/shellcommands.h"
#include "shell/shelltray.h"
#include "shell/singleinstance.h"
#include "shell/startuptrace.h"
#include "shell/startatlogin.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtWebEngineQuick>

#include <atomic>
#include <cstdio>
#include <memory>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// The rooms' QML modules are static libraries; their plugins are imported here, in a file the
// program always links, so the linker keeps them.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AuthPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_FramePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PortalPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AdministrationPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_DnsFilterPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AnalyticsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_EmployeesPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_ShellPlugin)

namespace korvane::shell {

namespace {
QString windowTitle()
{
    return QString::fromUtf8(identity::ProductName) + QStringLiteral(" — ") + QString::fromUtf8(identity::Tagline);
}

QIcon applicationIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/korvaneteam-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/korvaneteam-128.png"), QSize(128, 128));
    icon.addFile(QStringLiteral(":/icons/korvaneteam-128@2x.png"), QSize(256, 256));
    return icon;
}
// The start-up benchmark sets KORVANETEAM_EXIT_AFTER_FIRST_FRAME: the program prints "first-frame"
// when the main window has rendered its first frame, and ends.
void reportFirstFrameIfAsked(QQuickWindow *window)
{
    if (!window || !qEnvironmentVariableIsSet("KORVANETEAM_EXIT_AFTER_FIRST_FRAME"))
        return;
    // Reported as the frame is presented (on the render thread, before anything queued behind it);
    // the program then ends from its own thread.
    auto once = std::make_shared<std::atomic_bool>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [once] {
            if (once->exchange(true))
                return;
            startupMark("first-frame");
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}
} // namespace

Shell::Shell(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

Shell::~Shell()
{
    // The window and its user interface go first: they use the context, the bridge and the state.
    m_window.reset();
    m_tray.reset();
}

Shell::Options Shell::defaultOptions(const QStringList &arguments)
{
    const QString appId = QString::fromUtf8(identity::ApplicationId);
    Options options;
    options.arguments = arguments;
    options.instanceKey = SingleInstance::keyFor(appId);
    options.dataFolder = dataFolder(appId);
    options.startAddress = WindowLocation::origin();
    options.startAtLogin = createStartAtLogin(appId, QString::fromUtf8(identity::ProductName), {MinimizedArgument});
    options.volume = std::make_unique<archive::SystemVolumeQuery>();
    options.folderPicker = std::make_unique<DialogFolderPicker>();
    options.filePicker = std::make_unique<DialogFilePicker>();
    options.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    options.systemPrefersDark = [] { return systemPrefersDarkColorScheme(); };
    options.secrets = std::make_unique<KeychainSecretStore>(appId);
    startupMark("default-options");
    return options;
}

Shell::StartResult Shell::start()
{
    // 1. One instance per user, before anything else: a later launch only brings the running window
    //    forward, whatever its arguments (it starts no demo server and checks no server setting).
    m_steps << QStringLiteral("instance");
    m_instance = std::make_unique<SingleInstance>(m_options.instanceKey);
    if (!m_instance->claim()) {
        m_instance->handOver();
        return StartResult::HandedOver;
    }
    connect(m_instance.get(), &SingleInstance::activationRequested, this, [this] {
        qCDebug(lcShell) << "a later launch asked for the main window";
        showMainWindow();
    });

    // 2. The organisation's server (for --demo, the demo server starts now).
    startupMark("instance");
    m_steps << QStringLiteral("server");
    const ServerChoice choice = m_options.chooseServer ? m_options.chooseServer() : ServerChoice{m_options.serverUrl, {}};
    const ServerSettings::Parsed server =
        choice.error.isEmpty() ? ServerSettings::fromUrl(choice.url) : ServerSettings::Parsed{};
    if (!choice.error.isEmpty() || !server.ok()) {
        m_startError = choice.error.isEmpty() ? server.error : choice.error;
        qCCritical(lcShell).noquote() << m_startError;
        return StartResult::NoServer;
    }

    // 3. Archive state, bridge commands, the window's context.
    m_steps << QStringLiteral("archive");
    m_archive = std::make_unique<archive::ArchiveCommands>(
        m_archiveState, archive::ArchiveCommands::Environment{m_options.dataFolder, m_options.volume.get(),
                                                              m_options.folderPicker.get()});
    installCommands();

    m_settings = m_options.settingsFile.isEmpty() ? new LocalSettings(this)
                                                  : new LocalSettings(m_options.settingsFile, this);
    m_windowStore = new WindowStore(this);
    m_location = new WindowLocation(m_options.startAddress, this);
    m_context = new WindowContext(m_location, m_windowStore, m_settings, &m_bridge, this);
    // The desktop's preference only counts without a stored choice; only then is it asked for.
    const bool asked = !m_settings->contains(LocalSettings::Theme) && m_options.systemPrefersDark;
    m_theme = new Theme(m_settings, asked && m_options.systemPrefersDark(), this);
    Theme::setInstance(m_theme);
    m_api = new ApiClient(*server.settings, m_settings, m_options.secrets.get(), this);

    // 4. The remembered archive folder; failures leave it empty, silently.
    m_archive->restoreAtStartup();

    // 5. The main window, created hidden.
    startupMark("context");
    m_steps << QStringLiteral("window");
    m_window = std::make_unique<MainWindowHost>(m_archiveState, m_options.trayAvailable);
    if (!m_window->create(m_context, m_api, windowTitle())) {
        m_startError = QStringLiteral("the main window could not be created");
        return StartResult::Failed;
    }
    m_window->window()->setIcon(applicationIcon());
    startupMark("window-created");

    // 6. The tray. Started at login it is the only thing shown, so it comes at once; otherwise it
    //    comes once the window has drawn its first frame, which then does not wait for it.
    m_steps << QStringLiteral("tray");
    if (startsMinimized(m_options.arguments)) {
        createTray();
    } else {
        QQuickWindow *window = m_window->window();
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(window, &QQuickWindow::frameSwapped, this, [this, once] {
            disconnect(*once);
            createTray();
        }, Qt::QueuedConnection);
        // A window that never draws (no display) still gets its tray.
        QTimer::singleShot(2000, this, [this] { createTray(); });
    }
    startupMark("tray");
    // 7. Started at login: stay in the tray; without a notification area the window could never come
    //    back from hiding, so it starts minimised instead.
    if (!startsMinimized(m_options.arguments)) {
        showMainWindow();
        m_steps << QStringLiteral("shown");
    } else if (m_options.trayAvailable && m_options.trayAvailable()) {
        m_steps << QStringLiteral("tray-only");
    } else {
        m_window->window()->showMinimized();
        m_steps << QStringLiteral("minimised");
    }
    return StartResult::Running;
}

void Shell::createTray()
{
    if (m_tray)
        return;
    m_tray = std::make_unique<ShellTray>(applicationIcon(), QString::fromUtf8(identity::TrayTooltip));
    connect(m_tray.get(), &ShellTray::openRequested, this, &Shell::showMainWindow);
    connect(m_tray.get(), &ShellTray::quitRequested, this, [this] { Q_EMIT exitRequested(0); });
    startupMark("tray-created");
}

void Shell::shutDown()
{
    // Views hold viewing sessions; destroying them sends their keep-alive stops, which then get a
    // moment to reach the server before the process ends.
    m_window.reset();
    live::flushKeepAliveStops();
}

void Shell::installCommands()
{
    archive::ArchiveCommands *archive = m_archive.get();
    StartAtLogin *registration = m_options.startAtLogin.get();

    m_bridge.add(QStringLiteral("device_name"),
                 [](const BridgeCall &) { return BridgeReply::success(deviceName()); });
    m_bridge.add(QStringLiteral("autostart_get"),
                 [registration](const BridgeCall &) { return autostartGet(*registration); });
    m_bridge.add(QStringLiteral("autostart_set"),
                 [registration](const BridgeCall &call) { return autostartSet(*registration, call.args); });
    m_bridge.add(QStringLiteral("archive_get_folder"), [archive](const BridgeCall &) { return archive->getFolder(); });
    m_bridge.add(QStringLiteral("archive_set_folder"),
                 [archive](const BridgeCall &call) { return archive->setFolder(call.args); });
    m_bridge.addAsync(QStringLiteral("archive_choose_folder"), [archive](BridgeCall) { return archive->chooseFolder(); });
    m_bridge.add(QStringLiteral("archive_clear_folder"), [archive](const BridgeCall &) { return archive->clearFolder(); });
    m_bridge.add(QStringLiteral("archive_free_space"), [archive](const BridgeCall &) { return archive->freeSpace(); });
    m_bridge.add(QStringLiteral("archive_write_file"),
                 [archive](const BridgeCall &call) { return archive->writeFile(call); });
    if (FilePicker *files = m_options.filePicker.get()) {
        m_bridge.addAsync(QStringLiteral("file_save_dialog"),
                          [files](BridgeCall call) { return fileSaveDialog(*files, call.args); });
        m_bridge.addAsync(QStringLiteral("file_open_dialog"),
                          [files](BridgeCall call) { return fileOpenDialog(*files, call.args); });
    }
}

void Shell::showMainWindow()
{
    if (m_window)
        m_window->showAndFocus();
}

QQuickWindow *Shell::mainWindow() const
{
    return m_window ? m_window->window() : nullptr;
}

int runShell(int argc, char **argv)
{
    startupMark("main");
    QApplication::setApplicationName(QString::fromUtf8(identity::ProductName));
    QApplication::setApplicationVersion(QString::fromUtf8(identity::Version));
    QApplication::setOrganizationName(QStringLiteral("KorvaneTeam"));
    QApplication::setDesktopFileName(QString::fromUtf8(identity::ApplicationId));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Single sign-on shows the identity provider in an embedded browser view. Chromium refuses to run
    // as root with its sandbox; it also must not reach out on its own.
    auth::SsoBrowserBridge::registerScheme();
#ifndef Q_OS_WIN
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update");
    QtWebEngineQuick::initialize();
    startupMark("webengine-initialised");

    // Diagnostics stay quiet unless asked for with QT_LOGGING_RULES.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false"));

    QApplication app(argc, argv);
    app.setWindowIcon(applicationIcon());
    startupMark("application");
    Theme::installFonts();
    startupMark("fonts");

    Shell::Options options = Shell::defaultOptions(app.arguments());

    // The server, chosen once this is the only instance: --demo starts the demo server beside us;
    // otherwise --server, the environment or the build's default. A plain-HTTP address that is not on
    // this computer is refused.
    std::unique_ptr<DemoServer> demo;
    const QStringList arguments = options.arguments;
    options.chooseServer = [&demo, arguments]() -> Shell::ServerChoice {
        std::optional<QUrl> overrideUrl;
        if (DemoServer::requested(arguments)) {
            demo = std::make_unique<DemoServer>();
            const QUrl url = demo->start();
            if (url.isEmpty())
                return {{}, demo->error()};
            std::fputs(qPrintable(demo->banner()), stdout);
            std::fflush(stdout);
            overrideUrl = url;
        }
        const ServerSettings::Parsed server = ServerSettings::fromEnvironment(arguments, overrideUrl);
        if (!server.ok())
            return {{}, server.error};
        return {server.settings->baseUrl(), {}};
    };

    // Installed before the start, so a stop requested meanwhile waits for the event loop.
    QuitSignals stopRequests;
    int code = 0;
    {
        startupMark("options");
        Shell shell(std::move(options));
        const Shell::StartResult started = shell.start();
        startupMark("shell-started");
        switch (started) {
        case Shell::StartResult::HandedOver:
            return 0;
        case Shell::StartResult::NoServer:
            std::fprintf(stderr, "korvaneteam: %s\n", qPrintable(shell.startError()));
            if (demo) // the demo server did not start
                return 1;
            QMessageBox::critical(nullptr, QString::fromUtf8(identity::ProductName), shell.startError());
            return 2;
        case Shell::StartResult::Failed:
            std::fprintf(stderr, "korvaneteam: %s\n", qPrintable(shell.startError()));
            return 1;
        case Shell::StartResult::Running:
            break;
        }
        // The tray's Quit, SIGTERM and SIGINT end the program the same orderly way.
        const auto quit = [&shell](int exitCode) {
            shell.shutDown();
            QCoreApplication::exit(exitCode);
        };
        QObject::connect(&shell, &Shell::exitRequested, &app, quit, Qt::QueuedConnection);
        QObject::connect(&stopRequests, &QuitSignals::quitRequested, &app, [quit](int signalNumber) {
            qCDebug(lcShell) << "stop requested by signal" << signalNumber;
            quit(0);
        }, Qt::QueuedConnection);
        reportFirstFrameIfAsked(shell.mainWindow());
        code = app.exec();
    }
    // The demo server (if any) stops last, after the views' keep-alive stops reached it.
    demo.reset();
    return code;
}

} // namespace korvane::shell
