#pragma once

#include "console/core/bridge.h"
#include "shell/archive/archivejson.h"
#include "shell/archive/archivestate.h"
#include "shell/archive/folderpicker.h"
#include "shell/archive/volume.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace korvane::archive {

/// The archive folder's bridge commands. Each method is one command; the shell's dispatcher calls
/// them by name.
class ArchiveCommands {
public:
    struct Environment {
        /// The folder that holds `archive.json` (the per-user application-data folder named by the
        /// application identifier). Created with its parents whenever it is resolved.
        QString dataFolder;
        /// Free space of the volume holding a path; tests inject their own. Null means the system's.
        const VolumeQuery *volume = nullptr;
        /// The folder dialog; may be null where no dialog can be shown.
        FolderPicker *picker = nullptr;
    };

    static constexpr auto chooseFolderTitle = "Where should KorvaneTeam save recordings and screenshots?";
    static constexpr auto writeTestFileName = ".korvaneteam-write-test";
    /// Room every write leaves free on the archive folder's volume.
    static constexpr quint64 reserveBytes = quint64(2) << 30;

    ArchiveCommands(ArchiveState &state, Environment environment);
    ~ArchiveCommands();
    ArchiveCommands(const ArchiveCommands &) = delete;
    ArchiveCommands &operator=(const ArchiveCommands &) = delete;

    /// Restores the remembered folder from `archive.json`; every failure is silent.
    void restoreAtStartup();

    BridgeReply getFolder() const;
    BridgeReply setFolder(const QJsonObject &args);
    QCoro::Task<BridgeReply> chooseFolder();
    BridgeReply clearFolder();
    BridgeReply freeSpace() const;
    /// Raw body = the file's bytes; header `x-archive-path` = its percent-encoded relative path.
    BridgeReply writeFile(const BridgeCall &call);

private:
    struct CurrentFolder {
        QString folder;
        QString error;
    };
    /// A copy of the folder, taken under the lock; file work then runs without holding it.
    CurrentFolder currentFolder() const;
    BridgeReply adopt(const QString &folder);
    const VolumeQuery &volume() const;

    ArchiveState &m_state;
    Environment m_env;
    ArchiveJson m_file;
    SystemVolumeQuery m_systemVolume;
    /// Lets a suspended `chooseFolder` notice that the commands were destroyed meanwhile.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace korvane::archive
