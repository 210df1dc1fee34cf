/*
 * Holds the stateless rules behind the retention page: the preset periods, conversion between
 * stored hours and the editor's period choice, parsing of the server's JSON into optional structs,
 * and the wording of badges and status lines. The only state is the preset list, built once.
 * Parsers require a few fields and fall back to zero or false for the rest, and a missing required
 * field rejects the whole result.
 */
#include "console/retention/retentionrules.h"

#include "console/ui/formats.h"

#include <QJsonDocument>

#include <cmath>

namespace korvane::retention {

// Built on the first call as a function-local static; the hours are distinct and ascending.
const QList<PeriodPreset> &periodPresets()
{
    static const QList<PeriodPreset> presets = {
        {24, QStringLiteral("24 hours")},  {48, QStringLiteral("48 hours")}, {144, QStringLiteral("6 days")},
        {168, QStringLiteral("7 days")},   {336, QStringLiteral("14 days")}, {720, QStringLiteral("30 days")},
        {1440, QStringLiteral("60 days")}, {2160, QStringLiteral("90 days")}};
    return presets;
}

// Examples: 1 gives "1 hour", 24 and 48 stay in hours, 50 gives "50 hours" because it is not whole
// days, and 72 gives "3 days".
QString periodText(int hours)
{
    if (hours <= 48 || hours % 24 != 0)
        return hours == 1 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(hours);
    const int days = hours / 24;
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

// Examples: 168 gives preset 3 with custom 7 days; 36 gives custom 36 hours; 0 gives custom 0
// hours, which chosenHours then rejects. The custom fields are always filled, so switching to
// custom starts from the stored value.
PeriodChoice initialChoice(int storedHours)
{
    PeriodChoice choice;
    for (qsizetype i = 0; i < periodPresets().size(); ++i) {
        if (periodPresets().at(i).hours == storedHours)
            choice.presetIndex = int(i);
    }
    const bool days = storedHours > 0 && storedHours % 24 == 0;
    choice.customDays = days;
    choice.customNumber = days ? storedHours / 24 : storedHours;
    return choice;
}

// A valid preset index wins over the custom fields. Examples: custom 1.5 days gives 36; 0.4 hours
// rounds to 0 and is rejected; 3650 days is exactly MaxRetentionHours, while 3651 days (87624
// hours) is rejected. NaN and infinity are rejected too.
std::optional<int> chosenHours(const PeriodChoice &choice)
{
    if (choice.presetIndex >= 0 && choice.presetIndex < periodPresets().size())
        return periodPresets().at(choice.presetIndex).hours;
    const double hours = choice.customNumber * (choice.customDays ? 24.0 : 1.0);
    if (!std::isfinite(hours))
        return std::nullopt;
    const double rounded = std::round(hours);
    if (rounded < 1 || rounded > MaxRetentionHours)
        return std::nullopt;
    return int(rounded);
}

namespace {
// Only the policy object, the storage object, a boolean enabled and a numeric hours are required.
// A missing isDefault reads as false, and missing counts or bytes read as 0.
std::optional<RetentionKindState> kindFrom(const QJsonObject &o, const QString &policyKey, const QString &storageKey,
                                           const QString &runKey)
{
    const QJsonValue policy = o.value(policyKey);
    const QJsonValue storage = o.value(storageKey);
    if (!policy.isObject() || !storage.isObject())
        return std::nullopt;
    const QJsonObject p = policy.toObject();
    if (!p.value(QStringLiteral("enabled")).isBool() || !p.value(QStringLiteral("hours")).isDouble())
        return std::nullopt;
    RetentionKindState state;
    state.policy.enabled = p.value(QStringLiteral("enabled")).toBool();
    state.policy.hours = p.value(QStringLiteral("hours")).toInt();
    state.policy.isDefault = p.value(QStringLiteral("isDefault")).toBool();
    state.policy.updatedUtc = format::parseServerTime(p.value(QStringLiteral("updatedUtc")).toString());
    // JSON numbers are doubles, so they are truncated to qint64.
    state.count = qint64(storage.toObject().value(QStringLiteral("count")).toDouble());
    state.bytes = qint64(storage.toObject().value(QStringLiteral("bytes")).toDouble());
    // lastRun stays empty unless the run key holds an object; that is how the status line reports
    // that no cleanup has run yet.
    const QJsonValue run = o.value(runKey);
    if (run.isObject()) {
        const QJsonObject r = run.toObject();
        state.lastRun = RetentionRunState{format::parseServerTime(r.value(QStringLiteral("utc")).toString()),
                                          qint64(r.value(QStringLiteral("removed")).toDouble()),
                                          qint64(r.value(QStringLiteral("bytes")).toDouble())};
    }
    return state;
}
} // namespace

// Both kinds and a numeric sweep interval must parse, or there is no overview at all. The pending
// and failing counts default to 0.
std::optional<RetentionOverview> retentionOverviewFrom(const QJsonObject &o)
{
    const auto recordings = kindFrom(o, QStringLiteral("recordings"), QStringLiteral("recordingStorage"),
                                     QStringLiteral("lastRecordingsRun"));
    const auto screenshots = kindFrom(o, QStringLiteral("screenshots"), QStringLiteral("screenshotStorage"),
                                      QStringLiteral("lastScreenshotsRun"));
    if (!recordings || !screenshots || !o.value(QStringLiteral("sweepIntervalMinutes")).isDouble())
        return std::nullopt;
    RetentionOverview overview;
    overview.recordings = *recordings;
    overview.screenshots = *screenshots;
    overview.sweepIntervalMinutes = o.value(QStringLiteral("sweepIntervalMinutes")).toInt();
    overview.pendingStorageDeletions = qint64(o.value(QStringLiteral("pendingStorageDeletions")).toDouble());
    overview.pendingStorageBytes = qint64(o.value(QStringLiteral("pendingStorageBytes")).toDouble());
    overview.failingStorageDeletions = qint64(o.value(QStringLiteral("failingStorageDeletions")).toDouble());
    return overview;
}

// A body that does not parse gives a null document whose object() is empty, so the impact check
// fails and nothing is returned.
std::optional<RetentionImpact> retentionImpactFrom(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue impact = document.object().value(QStringLiteral("impact"));
    if (!impact.isObject())
        return std::nullopt;
    const QJsonObject i = impact.toObject();
    if (!i.value(QStringLiteral("eligibleCount")).isDouble() || !i.value(QStringLiteral("eligibleBytes")).isDouble())
        return std::nullopt;
    // A missing bytesEstimated reads as false, so the text then leaves out "about ".
    return RetentionImpact{qint64(i.value(QStringLiteral("eligibleCount")).toDouble()),
                           qint64(i.value(QStringLiteral("eligibleBytes")).toDouble()),
                           i.value(QStringLiteral("bytesEstimated")).toBool()};
}

QString retentionStatusLine(const RetentionKindState &state, int sweepIntervalMinutes)
{
    QString line;
    // The default policy takes precedence over a change time; an invalid time adds nothing.
    if (state.policy.isDefault)
        line += QStringLiteral("Using the default policy. ");
    else if (state.policy.updatedUtc.isValid())
        line += QStringLiteral("Last changed %1. ").arg(format::dateTime(state.policy.updatedUtc));
    if (state.lastRun) {
        line += QStringLiteral("Last cleanup %1: %2 removed")
                    .arg(format::dateTime(state.lastRun->utc), format::count(state.lastRun->removed));
        // A cleanup that freed 0 bytes shows no size in parentheses.
        if (state.lastRun->bytes > 0)
            line += QStringLiteral(" (%1)").arg(format::byteSize(double(state.lastRun->bytes)));
        line += QStringLiteral(". ");
    } else {
        line += QStringLiteral("No cleanup has run yet. ");
    }
    return line + QStringLiteral("Cleanup runs every %1 minutes and removes both the record and the stored file — but "
                                 "only files already saved to an admin computer by the KorvaneTeam desktop app. "
                                 "Anything not yet saved stays on the server.")
                      .arg(sweepIntervalMinutes);
}

QString retentionBadgeText(const RetentionKindState &state)
{
    const QString rule = state.policy.enabled ? QStringLiteral("Auto delete after ") + periodText(state.policy.hours)
                                              : QStringLiteral("Auto delete off");
    return rule + QStringLiteral(" · ") + format::byteSize(double(state.bytes));
}

std::pair<QString, bool> pendingDeletionsLine(const RetentionOverview &o)
{
    // Returns an empty text with false, so the line is hidden and is not a warning.
    if (o.pendingStorageDeletions <= 0)
        return {};
    QString line = QStringLiteral("%1 stored file(s) (%2) are queued for removal")
                       .arg(format::count(o.pendingStorageDeletions), format::byteSize(double(o.pendingStorageBytes)));
    // Any failed removal turns the line into a warning.
    if (o.failingStorageDeletions > 0)
        return {line + QStringLiteral("; %1 failed and will be retried automatically.").arg(format::count(o.failingStorageDeletions)),
                true};
    return {line + QLatin1Char('.'), false};
}

} // namespace korvane::retention
