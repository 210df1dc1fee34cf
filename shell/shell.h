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
        bool systemPrefersDark = false;
        QUrl serverUrl;                            ///< the organisation's server (already checked)
        std::unique_ptr<SecretStore> secrets;      ///< where the server's persistent cookies are kept
    };

    enum class StartResult { Running, HandedOver, Failed };

    explicit Shell(Options options, QObject *parent = nullptr);
    ~Shell() override;

    /// The default options for this process: the real registration, volume, dialog and folders.
    static Options defaultOptions(const QStringList &arguments);

    StartResult start();

    /// Shows, un-minimises and focuses the main window (tray, menu and second launch use this).
    void showMainWindow();

    QQuickWindow *mainWindow() const;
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
};

/// The program: start-up, then the event loop until an exit is requested.
int runShell(int argc, char **argv);

} // namespace korvane::shell
