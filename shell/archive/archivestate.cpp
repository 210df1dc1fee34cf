/*
 * Reads and replaces the folder under the mutex; replace goes through withLock, so a throw while
 * moving in the folder poisons the state.
 */
#include "shell/archive/archivestate.h"

namespace korvane::archive {

ArchiveState::Snapshot ArchiveState::read() const
{
    std::lock_guard lock(m_mutex);
    if (m_poisoned)
        return {false, std::nullopt};
    return {true, m_folder};
}

bool ArchiveState::replace(std::optional<QString> folder)
{
    return withLock([&](std::optional<QString> &current) { current = std::move(folder); });
}

} // namespace korvane::archive
