/*
 * Builds the archive's value types from the server's JSON objects. Missing or mistyped fields
 * become defaults: empty strings, zero counts, empty optionals for times and texts, and readable
 * lets a caller check that a status object has its required fields before trusting fromJson.
 */
#include "console/media/archivetypes.h"

#include "console/net/jsonreader.h"
#include "console/ui/formats.h"

#include <QJsonValue>

namespace korvane::media {

namespace {
std::optional<QDateTime> timeOrNothing(const QJsonValue &value)
{
    // The server's times without an offset are UTC, like every other it sends.
    const QDateTime time = format::parseServerTime(value.toString());
    // A value that does not parse as a time gives nothing; a valid one is converted to UTC.
    return time.isValid() ? std::optional<QDateTime>(time.toUTC()) : std::nullopt;
}

std::optional<QString> textOrNothing(const QJsonValue &value)
{
    // Any value that is not a string, including null, gives nothing.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

qint64 integer(const QJsonObject &json, const char *name)
{
    // An absent or non-integer value reads as 0.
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
    // A size that is not a number leaves sizeBytes as it was.
    if (size.isDouble())
        item.sizeBytes = size.toInteger();
    item.capturedUtc = json.value(QLatin1String("capturedUtc")).toString();
    // Folder names are cut to their own limit later; this only keeps megabytes out of memory and screens.
    item.employeeName = boundedText(json.value(QLatin1String("employeeName")).toString());
    item.vmName = boundedText(json.value(QLatin1String("vmName")).toString());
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
    if (status.lastSavedDevice)
        status.lastSavedDevice = boundedText(*status.lastSavedDevice, 200);
    status.serverTotalBytes = integer(json, "serverTotalBytes");
    status.serverFreeBytes = integer(json, "serverFreeBytes");
    status.intakePaused = json.value(QLatin1String("intakePaused")).toBool();
    return status;
}

bool MediaArchiveStatus::readable(const QJsonObject &json)
{
    // Only the three counts and intakePaused must be present with these types; the other fields
    // may be missing and fromJson fills them with defaults.
    for (const char *name : {"pendingRecordings", "pendingRecordingBytes", "pendingScreenshotFiles"}) {
        if (!json.value(QLatin1String(name)).isDouble())
            return false;
    }
    return json.value(QLatin1String("intakePaused")).isBool();
}

ClearResult ClearResult::fromJson(const QJsonObject &json)
{
    ClearResult result;
    // Each count missing from the reply reads as 0.
    result.recordingsCleared = integer(json, "recordingsCleared");
    result.screenshotsCleared = integer(json, "screenshotsCleared");
    result.recordingBytes = integer(json, "recordingBytes");
    result.screenshotBytes = integer(json, "screenshotBytes");
    result.recordingsNotSaved = integer(json, "recordingsNotSaved");
    result.screenshotFilesNotSaved = integer(json, "screenshotFilesNotSaved");
    return result;
}

} // namespace korvane::media
