#pragma once

#include "console/core/bridge.h"
#include "console/media/result.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane::media {

/// The archive folder's commands of the desktop app, each turned into a value or one readable message.
/// Without the desktop app every method fails before calling anything.
class ArchiveBridge {
public:
    static inline const QString NeedsDesktopApp =
        QStringLiteral("Saving to this computer needs the KorvaneTeam desktop app.");
    static inline const QString WritePrefix = QStringLiteral("Could not save a file to this computer: ");

    /// `bridge` is null outside the desktop app; it must outlive this wrapper.
    explicit ArchiveBridge(Bridge *bridge) : m_bridge(bridge) {}

    bool available() const { return m_bridge != nullptr; }

    /// The remembered folder, or nothing when none was chosen.
    QCoro::Task<Result<std::optional<QString>>> getFolder();
    /// The newly chosen folder, or nothing when the dialog was cancelled.
    QCoro::Task<Result<std::optional<QString>>> chooseFolder();
    QCoro::Task<Result<Done>> clearFolder();
    QCoro::Task<Result<QJsonValue>> freeSpace();
    QCoro::Task<Result<QString>> deviceName();
    /// Writes `bytes` to the relative `path`; the result is the size the file now holds.
    QCoro::Task<Result<qint64>> writeFile(QString path, QByteArray bytes);
    QCoro::Task<Result<bool>> autostartEnabled();
    QCoro::Task<Result<bool>> setAutostart(bool enabled);

private:
    QCoro::Task<Result<QJsonValue>> call(BridgeCall call);

    Bridge *m_bridge;
};

} // namespace korvane::media
