#include "console/media/archivetypes.h"

#include <QJsonValue>

namespace korvane::media {

namespace {
std::optional<QDateTime> timeOrNothing(const QJsonValue &value)
{
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? std::optional<QDateTime>(time.toUTC()) : std::nullopt;
}

std::optional<QString> textOrNothing(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

qint64 integer(const QJsonObject &json, const char *name)
{
    return json.value(QLatin1String(name)).toInteger();
}
} // namespace

PendingMediaItem PendingMediaItem::fromJson(const QJsonObject &json)
{
    PendingMediaItem item;
    item.virtualMachineId = json.value(QLatin1String("virtualMachineId")).toString();
    item.kind = json.value(QLatin1String("kind")).toString();
    item.key = json.value(QLatin1String("key")).toString();
    item.downloadPath = json.value(QLatin1String("downloadPath")).toString();
    const QJsonValue size = json.value(QLatin1String("sizeBytes"));
    if (size.isDouble())
        item.sizeBytes = size.toInteger();
    item.capturedUtc = json.value(QLatin1String("capturedUtc")).toString();
    item.employeeName = json.value(QLatin1String("employeeName")).toString();
    item.vmName = json.value(QLatin1String("vmName")).toString();
    item.fileExtension = textOrNothing(json.value(QLatin1String("fileExtension")));
    return item;
}

MediaArchiveStatus MediaArchiveStatus::fromJson(const QJsonObject &json)
{
    MediaArchiveStatus status;
    status.pendingRecordings = integer(json, "pendingRecordings");
    status.pendingRecordingBytes = integer(json, "pendingRecordingBytes");
    status.pendingScreenshotFiles = integer(json, "pendingScreenshotFiles");
    status.oldestPendingUtc = timeOrNothing(json.value(QLatin1String("oldestPendingUtc")));
    status.lastSavedUtc = timeOrNothing(json.value(QLatin1String("lastSavedUtc")));
    status.lastSavedDevice = textOrNothing(json.value(QLatin1String("lastSavedDevice")));
    status.serverTotalBytes = integer(json, "serverTotalBytes");
    status.serverFreeBytes = integer(json, "serverFreeBytes");
    status.intakePaused = json.value(QLatin1String("intakePaused")).toBool();
    return status;
}

ClearResult ClearResult::fromJson(const QJsonObject &json)
{
    ClearResult result;
    result.recordingsCleared = integer(json, "recordingsCleared");
    result.screenshotsCleared = integer(json, "screenshotsCleared");
    result.recordingBytes = integer(json, "recordingBytes");
    result.screenshotBytes = integer(json, "screenshotBytes");
    result.recordingsNotSaved = integer(json, "recordingsNotSaved");
    result.screenshotFilesNotSaved = integer(json, "screenshotFilesNotSaved");
    return result;
}

} // namespace korvane::media
