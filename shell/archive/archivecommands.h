#pragma once

#include "console/core/bridge.h"
#include "shell/archive/archivestate.h"
#include "shell/archive/folderpicker.h"
#include "shell/archive/volume.h"

#include <QCoro/QCoroTask>

namespace korvane::archive {

/// The archive folder's bridge commands. Each method is one command; the shell's dispatcher calls
/// them by name.
class ArchiveCommands {
public:
    struct Environment {
        /// The folder that holds `archive.json` (the per-user application-data folder named by the
        /// application identifier). Created with its parents whenever it is resolved.
        QString dataFolder;
        /// Free space of the volume holding a path; tests inject their own.
        const VolumeQuery *volume = nullptr;
        /// The folder dialog; may be null where no dialog can be shown.
        FolderPicker *picker = nullptr;
    };

    ArchiveCommands(ArchiveState &state, Environment environment);

    /// Restores the remembered folder from `archive.json`; every failure is silent.
    void restoreAtStartup();

    BridgeReply getFolder() const;
    BridgeReply setFolder(const QJsonObject &args);
    QCoro::Task<BridgeReply> chooseFolder();
    BridgeReply clearFolder();
    BridgeReply freeSpace() const;
    BridgeReply writeFile(const BridgeCall &call);

private:
    ArchiveState &m_state;
    Environment m_env;
};

} // namespace korvane::archive
