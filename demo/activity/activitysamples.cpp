/*
 * Builds and keeps the in-memory list of activity samples. The constructor turns each screenshot
 * of the first workstations into a sample and adds eighty screenshot-less samples per workstation,
 * then sorts everything newest first. between() filters that list and add() inserts in place, so
 * the order holds without sorting again. Seeding and add() draw sample ids from one shared
 * counter.
 */
#include "demo/activity/activitysamples.h"

#include "demo/media/mediastore.h"
#include "demo/organisation.h"
#include "demo/workstations.h"

#include <QJsonValue>

#include <algorithm>
#include <array>

namespace korvane::demo {

namespace {

// One canned foreground window; the URL is empty where none applies.
struct Foreground {
    const char *application;
    const char *title;
    const char *url;
    const char *category;
};

// Work between screenshots, reported without one.
constexpr std::array<Foreground, 6> Between = {{
    {"Visual Studio Code", "workstation.cpp — payroll-service", "", "Productive"},
    {"Google Chrome", "Quarterly planning - Docs", "https://docs.example.com/d/planning", "Productive"},
    {"Slack", "#support — Korvane", "", "Neutral"},
    {"Microsoft Outlook", "Inbox — Outlook", "", "Neutral"},
    {"Google Chrome", "Highlights - Video", "http://video.example.net/watch?v=42", "Unproductive"},
    {"Explorer", "", "", "Unknown"},
}};

} // namespace

// Renders a sample for the API; an empty category goes out as Unknown.
QJsonObject toJson(const ActivitySample &sample)
{
    return {
        {QStringLiteral("id"), sample.id},
        {QStringLiteral("vmId"), sample.virtualMachineId},
        {QStringLiteral("capturedUtc"), isoUtc(sample.capturedUtc)},
        {QStringLiteral("applicationName"), sample.applicationName},
        {QStringLiteral("windowTitle"), textOrNull(sample.windowTitle)},
        {QStringLiteral("url"), textOrNull(sample.url)},
        {QStringLiteral("taskLabel"), textOrNull(sample.taskLabel)},
        {QStringLiteral("category"), sample.category.isEmpty() ? QStringLiteral("Unknown") : sample.category},
        {QStringLiteral("durationSeconds"), sample.durationSeconds},
        {QStringLiteral("screenshotRef"), textOrNull(sample.screenshotRef)},
    };
}

ActivitySamples::ActivitySamples(const Estate &estate, MediaStore &media, const QDateTime &now)
{
    // Only the first 13 workstations of the estate get seeded samples; any later ones start with
    // none.
    const qsizetype seeded = std::min<qsizetype>(estate.size(), 13);
    for (qsizetype w = 0; w < seeded; ++w) {
        const QString vmId = estate.at(w).id;
        const QList<MediaItem *> shots = media.ofWorkstation(MediaItem::Kind::Screenshot, vmId);
        for (const MediaItem *shot : shots) {
            ActivitySample sample;
            sample.virtualMachineId = vmId;
            sample.capturedUtc = shot->capturedUtc;
            sample.applicationName = shot->applicationName;
            sample.windowTitle = shot->windowTitle;
            sample.url = shot->url;
            sample.taskLabel = shot->taskLabel;
            sample.category = shot->category;
            // Each seeded sample counts for 450 seconds, half of the 900-second step used for the
            // in-between samples below.
            sample.durationSeconds = 450;
            // A screenshot without an image leaves screenshotRef empty, which marks the sample as
            // having no screenshot.
            if (shot->hasImage)
                sample.screenshotRef = shot->key;
            seed(std::move(sample));
        }
        // Half-way between the screenshots of the last 20 hours.
        for (int i = 0; i < 80; ++i) {
            // Rotates through the six canned windows, offset by the workstation index so that
            // neighbouring workstations differ at the same moment: workstation 2 at step 5 uses
            // entry 1.
            const Foreground &foreground = Between[size_t((i + w) % qsizetype(Between.size()))];
            ActivitySample sample;
            sample.virtualMachineId = vmId;
            // Steps back 900 seconds per sample, starting 510 seconds before now and shifted 7
            // seconds per workstation: i = 79, w = 0 gives 71610 seconds, just under 20 hours ago.
            sample.capturedUtc = now.addSecs(-qint64(i) * 900 - 510 - w * 7);
            sample.applicationName = QString::fromUtf8(foreground.application);
            sample.windowTitle = QString::fromUtf8(foreground.title);
            sample.url = QString::fromUtf8(foreground.url);
            sample.category = QString::fromUtf8(foreground.category);
            sample.durationSeconds = 450;
            seed(std::move(sample));
        }
    }
    // Sorted once, newest first, rather than at every seeded sample.
    std::stable_sort(m_samples.begin(), m_samples.end(),
                     [](const ActivitySample &a, const ActivitySample &b) { return a.capturedUtc > b.capturedUtc; });
}

// Ids are numbered in seeding order, before the final sort, so they do not follow capture time.
void ActivitySamples::seed(ActivitySample sample)
{
    sample.id = QStringLiteral("act-%1").arg(m_nextId++);
    m_samples.append(std::move(sample));
}

// A linear scan that keeps the stored order, so results come out newest first; both bounds are
// inclusive.
QList<ActivitySample> ActivitySamples::between(const QString &vmId, const QDateTime &fromUtc,
                                               const QDateTime &toUtc) const
{
    QList<ActivitySample> found;
    for (const ActivitySample &sample : m_samples) {
        if (!vmId.isEmpty() && sample.virtualMachineId != vmId)
            continue;
        if (fromUtc.isValid() && sample.capturedUtc < fromUtc)
            continue;
        if (toUtc.isValid() && sample.capturedUtc > toUtc)
            continue;
        found.append(sample);
    }
    return found;
}

void ActivitySamples::add(ActivitySample sample)
{
    // A caller-supplied id is kept as it is, without being checked against existing ones.
    if (sample.id.isEmpty())
        sample.id = QStringLiteral("act-%1").arg(m_nextId++);
    // Kept newest first.
    const auto at = std::upper_bound(m_samples.begin(), m_samples.end(), sample,
                                     [](const ActivitySample &a, const ActivitySample &b) {
                                         return a.capturedUtc > b.capturedUtc;
                                     });
    // upper_bound with the descending comparator finds the first strictly older sample, so a
    // sample with the same timestamp as existing ones lands after them.
    m_samples.insert(at, std::move(sample));
}

} // namespace korvane::demo
