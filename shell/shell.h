#pragma once

#include "shell/archive/archivecommands.h"
#include "shell/archive/archivestate.h"
#include "shell/bridgedispatcher.h"
#include "shell/filepicker.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QQuickWindow;

namespace korvane {
class ApiClient;
class LocalSettings;
class SecretStore;
class Theme;
class WindowContext;
class WindowLocation;
class WindowStore;
} // namespace korvane

namespace korvane::shell {

class MainWindowHost;
class ShellTray;
class SingleInstance;
class StartAtLogin;

/// The native host: single instance, tray, start at login, the bridge and the main window.
class Shell : public QObject {
    Q_OBJECT

public:
    struct ServerChoice {
        QUrl url;
        QString error; ///< set when no server can be used
    };

    struct Options {
        QStringList arguments;                     ///< the process's arguments, program path first
        QString instanceKey;                       ///< names the single-instance lock and socket
        QString dataFolder;                        ///< holds archive.json
        QString settingsFile;                      ///< local settings store; empty: the user's own
        QUrl startAddress;                         ///< the window's first address
        std::unique_ptr<StartAtLogin> startAtLogin;
        std::unique_ptr<archive::VolumeQuery> volume;
        std::unique_ptr<archive::FolderPicker> folderPicker;
        std::unique_ptr<FilePicker> filePicker;    ///< save and open dialogs
        std::function<bool()> trayAvailable;       ///< whether the desktop has a notification area
        /// Asks the desktop whether it prefers a dark colour scheme; asked only when the user has not
        /// chosen a theme (the desktop portal is a blocking call on the way to the first frame). Empty: no.
        std::function<bool()> systemPrefersDark;
        QUrl serverUrl;                            ///< the organisation's server, when `chooseServer` is empty
        /// Chooses the organisation's server once this is the only instance (for `--demo` it starts the
        /// demo server): the address, or an error text that ends the start. Empty: `serverUrl`.
        std::function<ServerChoice()> chooseServer;
        std::unique_ptr<SecretStore> secrets;      ///< where the server's persistent cookies are kept
    };

    enum class StartResult {
        Running,
        HandedOver,   ///< another instance runs; it was asked to show its window
        NoServer,     ///< the server setting is unusable or the demo server did not start (see startError)
        Failed,       ///< the window could not be created
    };

    explicit Shell(Options options, QObject *parent = nullptr);
    ~Shell() override;

    /// The default options for this process: the real registration, volume, dialog and folders.
    static Options defaultOptions(const QStringList &arguments);

    /// In this order: the single-instance guard (a later launch only hands over and stops here); the
    /// server; the archive state, the bridge and the window's context; `archive.json`; the main window;
    /// the tray; then the window is shown, or with `--minimized` stays in the tray (minimised where the
    /// desktop has no notification area).
    StartResult start();
    /// The steps `start()` took, in order ("instance", "server", "archive", "window", "tray", then
    /// "shown", "tray-only" or "minimised"), for tests and diagnostics.
    QStringList startupSteps() const { return m_steps; }
    /// Why the start failed, for the person who started the program ("" when it did not).
    QString startError() const { return m_startError; }

    /// What the tray's Quit and a stop request do before the event loop ends: the window and its views
    /// go (open viewing sessions send their keep-alive stop) and those stops are given time to leave.
    void shutDown();

    /// Shows, un-minimises and focuses the main window (tray, menu and second launch use this).
    void showMainWindow();

    QQuickWindow *mainWindow() const;
    /// The tray icon; with a shown window it appears once the window has drawn its first frame.
    ShellTray *tray() const { return m_tray.get(); }
    BridgeDispatcher &bridge() { return m_bridge; }
    archive::ArchiveState &archiveState() { return m_archiveState; }
    WindowLocation *location() const { return m_location; }
    ApiClient *api() const { return m_api; }

Q_SIGNALS:
    /// An orderly exit of the process with this code was chosen (the tray's quit item).
    void exitRequested(int code);

private:
    void installCommands();
    void createTray();

    Options m_options;
    archive::ArchiveState m_archiveState;
    std::unique_ptr<archive::ArchiveCommands> m_archive;
    BridgeDispatcher m_bridge;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<ShellTray> m_tray;
    LocalSettings *m_settings = nullptr;
    WindowStore *m_windowStore = nullptr;
    WindowLocation *m_location = nullptr;
    WindowContext *m_context = nullptr;
    Theme *m_theme = nullptr;
    ApiClient *m_api = nullptr;
    std::unique_ptr<MainWindowHost> m_window;
    QStringList m_steps;
    QString m_startError;
};

/// The program: start-up, then the event loop until an exit is requested.
int runShell(int argc, char **argv);

} // namespace korvane::shell
