#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvane::media {

/// One recording or screenshot that no computer has saved yet.
struct PendingMediaItem {
    QString virtualMachineId;
    QString kind; // "Recording" or "Screenshot"
    QString key;
    QString downloadPath;
    std::optional<qint64> sizeBytes;
    QString capturedUtc;
    QString employeeName;
    QString vmName;
    std::optional<QString> fileExtension;

    bool isRecording() const { return kind == QLatin1String("Recording"); }
    static PendingMediaItem fromJson(const QJsonObject &json);
};

/// The server's view of what waits to be saved and how much room it has.
struct MediaArchiveStatus {
    qint64 pendingRecordings = 0;
    qint64 pendingRecordingBytes = 0;
    qint64 pendingScreenshotFiles = 0;
    std::optional<QDateTime> oldestPendingUtc;
    std::optional<QDateTime> lastSavedUtc;
    std::optional<QString> lastSavedDevice;
    qint64 serverTotalBytes = 0;
    qint64 serverFreeBytes = 0;
    bool intakePaused = false;

    static MediaArchiveStatus fromJson(const QJsonObject &json);
    /// The members a status must carry, as numbers and a flag, to be read at all.
    static bool readable(const QJsonObject &json);
    bool operator==(const MediaArchiveStatus &) const = default;
};

/// What Save & Clear removed from the server, and how many files it saved first.
struct ClearResult {
    qint64 saved = 0;
    qint64 recordingsCleared = 0;
    qint64 screenshotsCleared = 0;
    qint64 recordingBytes = 0;
    qint64 screenshotBytes = 0;
    qint64 recordingsNotSaved = 0;
    qint64 screenshotFilesNotSaved = 0;

    static ClearResult fromJson(const QJsonObject &json);
};

/// How far the running pass has got through the page it is working on.
struct PassProgress {
    qint64 files = 0;
    qint64 filesDone = 0;
    qint64 bytes = 0;
    qint64 bytesDone = 0;
    bool operator==(const PassProgress &) const = default;
};

/// The sync engine's state as every listener sees it.
struct ArchiveSyncStatus {
    std::optional<QString> folder;
    bool running = false;
    qint64 savedThisSession = 0;
    qint64 savedBytesThisSession = 0;
    std::optional<QString> lastError;
    std::optional<MediaArchiveStatus> server;
    /// Why the last read of `server` failed (a failed call or an unreadable answer); empty after a good one.
    QString serverError;
    PassProgress progress;
};

} // namespace korvane::media
