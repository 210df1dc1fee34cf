#pragma once

#include <QString>

#include <mutex>
#include <optional>

namespace korvane::archive {

/// The shell's one piece of shared mutable state: the optional archive folder, behind one mutex.
/// A holder that fails (throws) while holding the lock leaves the state unusable ("poisoned") for
/// the rest of the process.
class ArchiveState {
public:
    struct Snapshot {
        bool usable = true;
        std::optional<QString> folder;
    };

    /// The folder under the lock; `usable` is false once the state is poisoned.
    Snapshot read() const;

    /// Replaces the folder under the lock; false when the state is unusable.
    bool replace(std::optional<QString> folder);

    /// Runs `fn(std::optional<QString> &folder)` under the lock. If `fn` throws, the state is
    /// poisoned and the exception propagates. Returns false without calling `fn` when unusable.
    template <typename Fn>
    bool withLock(Fn &&fn)
    {
        std::lock_guard lock(m_mutex);
        if (m_poisoned)
            return false;
        try {
            fn(m_folder);
        } catch (...) {
            m_poisoned = true;
            throw;
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_folder;
    bool m_poisoned = false;
};

} // namespace korvane::archive
