#pragma once

#include <QString>

#include <optional>

namespace korvane::archive {

/// Free space of the volume that holds a path.
class VolumeQuery {
public:
    struct Answer {
        std::optional<quint64> freeBytes; ///< absent on failure
        QString error;                    ///< the system's description of the failure
    };
    virtual ~VolumeQuery() = default;
    virtual Answer freeSpace(const QString &path) const = 0;
};

/// The real volume query of this system.
class SystemVolumeQuery final : public VolumeQuery {
public:
    Answer freeSpace(const QString &path) const override;
};

} // namespace korvane::archive
