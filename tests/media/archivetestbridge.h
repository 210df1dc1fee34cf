/*
 * A Bridge test double that answers archive commands through a real ArchiveCommands instead of the
 * shell. Folder and file commands reach that instance, so tests see real folder state and real
 * files in the temporary folders. Device name and autostart are answered from plain fields,
 * `writes` counts file writes, and any other command fails with "unknown command".
 */
#pragma once

// The desktop app's archive commands, as the shell dispatches them, over a real temporary folder.

#include "console/core/bridge.h"
#include "shell/archive/archivecommands.h"
#include "shell/archive/archivestate.h"

#include <QTemporaryDir>

namespace korvane::test {

class ArchiveTestBridge final : public Bridge {
public:
    QTemporaryDir data;
    QTemporaryDir archiveRoot;
    archive::ArchiveState state;
    // Members are built in declaration order, so `data` and `state` already exist when this
    // initializer reads data.path() and binds state; declaring `commands` above them would hand it
    // an unbuilt folder.
    archive::ArchiveCommands commands{state, {data.path(), nullptr, nullptr}};
    QString device = QStringLiteral("test-pc");
    // Raised before the write runs, so a write that fails still counts.
    int writes = 0;

    QString folder() const { return archiveRoot.filePath(QStringLiteral("archive")); }
    bool chooseFolder() { return commands.setFolder({{QStringLiteral("folder"), folder()}}).ok; }

    QCoro::Task<BridgeReply> invoke(BridgeCall call) override
    {
        if (call.command == QLatin1String("archive_get_folder"))
            co_return commands.getFolder();
        if (call.command == QLatin1String("archive_write_file")) {
            ++writes;
            co_return commands.writeFile(call);
        }
        // The call's arguments are ignored: this always chooses folder(), the same path
        // chooseFolder() sets.
        if (call.command == QLatin1String("archive_choose_folder"))
            co_return commands.setFolder({{QStringLiteral("folder"), folder()}});
        if (call.command == QLatin1String("device_name"))
            co_return BridgeReply::success(device);
        if (call.command == QLatin1String("autostart_get") || call.command == QLatin1String("autostart_set")) {
            if (call.command == QLatin1String("autostart_set"))
                autostart = call.args.value(QLatin1String("enabled")).toBool();
            co_return BridgeReply::success(autostart);
        }
        co_return BridgeReply::failure(QStringLiteral("unknown command"));
    }
    bool autostart = false;
};

} // namespace korvane::test
