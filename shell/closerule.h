#pragma once

#include "shell/archive/archivestate.h"

namespace korvane::shell {

enum class CloseDecision {
    Close,    ///< let the window close; as the only window, the program then ends
    Hide,     ///< cancel the close and hide the window to the tray
    Minimise, ///< cancel the close and minimise: the desktop has no tray to bring the window back from
};

/// What closing the main window means. With an archive folder set the program keeps running so the
/// console goes on saving media; an unusable archive state never keeps the window from closing.
inline CloseDecision decideClose(const archive::ArchiveState::Snapshot &archive, bool trayAvailable)
{
    if (!archive.usable || !archive.folder)
        return CloseDecision::Close;
    return trayAvailable ? CloseDecision::Hide : CloseDecision::Minimise;
}

} // namespace korvane::shell
