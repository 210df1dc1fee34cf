#include "shell/shell.h"

#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/core/windowlocation.h"
#include "console/core/windowstore.h"
#include "console/auth/ssobrowserbridge.h"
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
#include "shell/shellcommands.h"
#include "shell/shelltray.h"
#include "shell/singleinstance.h"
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
#include <QtWebEngineQuick>

#include <cstdio>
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
    QObject::connect(
        window, &QQuickWindow::frameSwapped, qApp,
        [] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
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
    options.dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + appId;
    options.startAddress = WindowLocation::origin();
    options.startAtLogin = createStartAtLogin(appId, QString::fromUtf8(identity::ProductName), {MinimizedArgument});
    options.volume = std::make_unique<archive::SystemVolumeQuery>();
    options.folderPicker = std::make_unique<DialogFolderPicker>();
    options.filePicker = std::make_unique<DialogFilePicker>();
    options.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    options.systemPrefersDark = systemPrefersDarkColorScheme();
    options.secrets = std::make_unique<KeychainSecretStore>(appId);
    return options;
}

Shell::StartResult Shell::start()
{
    // 1. One instance per user: a later launch only brings the running window forward.
    m_instance = std::make_unique<SingleInstance>(m_options.instanceKey);
    if (!m_instance->claim()) {
        m_instance->handOver();
        return StartResult::HandedOver;
    }
    connect(m_instance.get(), &SingleInstance::activationRequested, this, [this] {
        qCDebug(lcShell) << "a later launch asked for the main window";
        showMainWindow();
    });

    // 2-4. Archive state, bridge commands, the window's context and the main window.
    m_archive = std::make_unique<archive::ArchiveCommands>(
        m_archiveState, archive::ArchiveCommands::Environment{m_options.dataFolder, m_options.volume.get(),
                                                              m_options.folderPicker.get()});
    installCommands();

    m_settings = m_options.settingsFile.isEmpty() ? new LocalSettings(this)
                                                  : new LocalSettings(m_options.settingsFile, this);
    m_windowStore = new WindowStore(this);
    m_location = new WindowLocation(m_options.startAddress, this);
    m_context = new WindowContext(m_location, m_windowStore, m_settings, &m_bridge, this);
    m_theme = new Theme(m_settings, m_options.systemPrefersDark, this);
    Theme::setInstance(m_theme);
    const ServerSettings::Parsed server = ServerSettings::fromUrl(m_options.serverUrl);
    if (!server.ok()) {
        qCCritical(lcShell).noquote() << server.error;
        return StartResult::Failed;
    }
    m_api = new ApiClient(*server.settings, m_settings, m_options.secrets.get(), this);

    // 5.1 The remembered archive folder; failures leave it empty, silently.
    m_archive->restoreAtStartup();

    m_window = std::make_unique<MainWindowHost>(m_archiveState, m_options.trayAvailable);
    if (!m_window->create(m_context, m_api, windowTitle()))
        return StartResult::Failed;
    m_window->window()->setIcon(applicationIcon());

    // 5.2 The tray.
    m_tray = std::make_unique<ShellTray>(applicationIcon(), QString::fromUtf8(identity::TrayTooltip));
    connect(m_tray.get(), &ShellTray::openRequested, this, &Shell::showMainWindow);
    connect(m_tray.get(), &ShellTray::quitRequested, this, [this] { Q_EMIT exitRequested(0); });

    // 5.3 Started at login: stay in the tray.
    if (!startsMinimized(m_options.arguments))
        showMainWindow();
    return StartResult::Running;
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

    // Diagnostics stay quiet unless asked for with QT_LOGGING_RULES.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false"));

    QApplication app(argc, argv);
    app.setWindowIcon(applicationIcon());
    Theme::installFonts();

    Shell::Options options = Shell::defaultOptions(app.arguments());

    // The server: --demo starts the demo server beside us; otherwise --server, the environment or the
    // build's default. A plain-HTTP address that is not on this computer is refused.
    std::unique_ptr<DemoServer> demo;
    std::optional<QUrl> overrideUrl;
    if (DemoServer::requested(options.arguments)) {
        demo = std::make_unique<DemoServer>();
        const QUrl url = demo->start();
        if (url.isEmpty()) {
            std::fprintf(stderr, "korvaneteam: %s\n", qPrintable(demo->error()));
            return 1;
        }
        std::fputs(qPrintable(demo->banner()), stdout);
        std::fflush(stdout);
        overrideUrl = url;
    }
    const ServerSettings::Parsed server = ServerSettings::fromEnvironment(options.arguments, overrideUrl);
    if (!server.ok()) {
        std::fprintf(stderr, "korvaneteam: %s\n", qPrintable(server.error));
        QMessageBox::critical(nullptr, QString::fromUtf8(identity::ProductName), server.error);
        return 2;
    }
    options.serverUrl = server.settings->baseUrl();

    Shell shell(std::move(options));
    switch (shell.start()) {
    case Shell::StartResult::HandedOver:
        return 0;
    case Shell::StartResult::Failed:
        qCCritical(lcShell) << "start-up failed";
        return 1;
    case Shell::StartResult::Running:
        break;
    }
    QObject::connect(&shell, &Shell::exitRequested, &app, [](int code) { QCoreApplication::exit(code); },
                     Qt::QueuedConnection);
    reportFirstFrameIfAsked(shell.mainWindow());
    return app.exec();
}

} // namespace korvane::shell
