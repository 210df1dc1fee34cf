/*
 * An in-memory store of screenshot and recording items for the demo server, plus background
 * deletion jobs that remove them in timed batches. Each item is owned by the store as one heap
 * object, reachable from both `m_order` (upload order) and `m_items` (by id), so every add and
 * removal must update both. `seed` fills the store with made-up items, the query methods read from
 * that state, and `bytesOf` creates an item's bytes only when they are first requested. `startJob`
 * queues item ids, and `runJob` then deletes them through `remove`, checking `faults` as it goes.
 */
#include "demo/media/mediastore.h"

#include "demo/media/mediacontent.h"
#include "demo/workstations.h"

#include <QTimer>

#include <algorithm>

namespace korvane::demo {

namespace {
// `addScreenshot` picks from this list by `m_nextId` modulo 6. Index 0 also sets a task label, and
// index 4 also sets a URL.
const QStringList Applications = {QStringLiteral("Visual Studio Code"), QStringLiteral("Outlook"),
                                  QStringLiteral("Excel"),              QStringLiteral("Teams"),
                                  QStringLiteral("Firefox"),            QStringLiteral("Slack")};
// These cycle modulo 4 against the applications' modulo 6, so one application/category pairing
// repeats every 12 ids.
const QStringList Categories = {QStringLiteral("Productive"), QStringLiteral("Neutral"),
                                QStringLiteral("Unproductive"), QStringLiteral("Unknown")};

// Multiplies by a fixed constant, keeps the low `4 * digits` bits and pads to `digits` hex
// characters. For example, hexOf(1, 4) keeps 2654435761 mod 65536 = 0x79b1 and gives "79b1", while
// hexOf(1, 12) gives "00009e3779b1".
QString hexOf(quint64 value, int digits)
{
    return QString::number(value * 2654435761ULL % (1ULL << (4 * digits)), 16).rightJustified(digits, u'0');
}
} // namespace

MediaStore::MediaStore(QObject *parent) : QObject(parent) {}

void MediaStore::seed(const Estate &estate, const QDateTime &now)
{
    m_estate = &estate;
    // Only the first 13 workstations get media; a smaller estate is seeded completely.
    const qsizetype seeded = std::min<qsizetype>(estate.size(), 13);
    for (qsizetype w = 0; w < seeded; ++w) {
        const Workstation &workstation = estate.at(w);
        // A screenshot every 15 minutes over the last 20 hours, and a few recordings.
        for (int i = 0; i < 80; ++i) {
            // Shots are spaced 900 s apart, so the 80 of them reach back 79 × 900 = 71100 s. The
            // extra `w * 7` staggers workstations: for w = 2, i = 1, the capture is at now − 900 −
            // 60 − 14 = now − 974 s.
            MediaItem &shot = addScreenshot(workstation.id, now.addSecs(-qint64(i) * 900 - 60 - w * 7));
            // Set after `insert`, which would otherwise stamp the wall-clock time; uploads at
            // `now` keep every seeded item inside an `inScope` call whose `asOf` is `now` or
            // later.
            shot.uploadedUtc = now;
            // True for all i except 5, 28, 51 and 74, so 4 of each workstation's 80 records have
            // no image, and `pending` skips those.
            shot.hasImage = i % 23 != 5; // now and then an activity record without an image
        }
        for (int i = 0; i < 6; ++i) {
            // Clips are 3 hours apart, from now − 300 s back to now − 15 h − 300 s, shifted 11 s
            // per workstation; only the third (i == 2) is marked on demand.
            MediaItem &clip = addRecording(workstation.id, now.addSecs(-qint64(i) * 3 * 3600 - 300 - w * 11), i == 2);
            clip.uploadedUtc = now;
        }
    }
}

// `m_items` holds the same pointers as `m_order`, so the items are deleted once and the hash is
// only emptied. Jobs still naming cleared ids later skip them, because `find` returns null.
void MediaStore::clear()
{
    qDeleteAll(m_order);
    m_order.clear();
    m_items.clear();
}

// The sequence and the id come from separate counters; `startJob` also consumes `m_nextId`, so
// item ids can skip numbers. The item moves to the heap, so the returned reference stays valid as
// the lists grow, until `remove` or `clear`.
MediaItem &MediaStore::insert(MediaItem item)
{
    item.sequence = m_nextSequence++;
    item.id = QStringLiteral("m%1").arg(m_nextId++);
    if (!item.uploadedUtc.isValid())
        item.uploadedUtc = QDateTime::currentDateTimeUtc();
    auto *stored = new MediaItem(std::move(item));
    m_order.append(stored);
    m_items.insert(stored->id, stored);
    return *stored;
}

MediaItem &MediaStore::addScreenshot(const QString &vmId, const QDateTime &capturedUtc)
{
    MediaItem item;
    item.kind = MediaItem::Kind::Screenshot;
    item.virtualMachineId = vmId;
    item.capturedUtc = capturedUtc.toUTC();
    // The key reads `m_nextId` before `insert` increments it, so it uses the id about to be
    // assigned, and the year is taken from `capturedUtc` as passed, not converted. For id m1 the
    // tail is "79b1-cd88", since 8 × 0x9e3779b1 keeps 0xcd88.
    item.key = QStringLiteral("%1/%2/%3-%4").arg(vmId).arg(capturedUtc.date().year()).arg(hexOf(m_nextId, 4),
                                                                                          hexOf(m_nextId + 7, 4));
    const int pick = int(m_nextId % quint64(Applications.size()));
    item.applicationName = Applications[pick];
    item.category = Categories[int(m_nextId % quint64(Categories.size()))];
    item.taskLabel = pick == 0 ? QStringLiteral("Release checklist") : QString();
    item.windowTitle = QStringLiteral("%1 — work").arg(item.applicationName);
    item.url = pick == 4 ? QStringLiteral("https://intranet.korvaneteam.example/handbook") : QString();
    return insert(std::move(item));
}

MediaItem &MediaStore::addRecording(const QString &vmId, const QDateTime &capturedUtc, bool onDemand)
{
    MediaItem item;
    item.kind = MediaItem::Kind::Recording;
    item.virtualMachineId = vmId;
    item.capturedUtc = capturedUtc.toUTC();
    // A 12-digit hex suffix from the id about to be assigned; for m1 it is "00009e3779b1".
    item.key = QStringLiteral("recordings/%1/%2").arg(vmId, hexOf(m_nextId, 12));
    item.durationSeconds = sharedRecordingClipSeconds();
    item.onDemand = onDemand;
    return insert(std::move(item));
}

MediaItem &MediaStore::addBlob(MediaItem::Kind kind, const QString &vmId, const QDateTime &capturedUtc,
                               QByteArray bytes)
{
    // Going through the normal adders gives the item the usual id, key and metadata; a recording
    // made here is never on demand.
    MediaItem &item = kind == MediaItem::Kind::Recording ? addRecording(vmId, capturedUtc)
                                                         : addScreenshot(vmId, capturedUtc);
    // Non-empty bytes make `bytesOf` return them unchanged and `sizeOf` report their exact size.
    item.bytes = std::move(bytes);
    return item;
}

MediaItem *MediaStore::find(const QString &id)
{
    return m_items.value(id);
}

MediaItem *MediaStore::findByKey(MediaItem::Kind kind, const QString &key)
{
    // A linear scan that returns the earliest-uploaded match.
    for (MediaItem *item : std::as_const(m_order)) {
        if (item->kind == kind && item->key == key)
            return item;
    }
    return nullptr;
}

// The made bytes are cached in `item.bytes`, so later calls and `sizeOf` see the real size. A
// screenshot is named by its workstation when the estate was seeded and knows the id, and
// otherwise by its raw vm id with no employee name.
const QByteArray &MediaStore::bytesOf(MediaItem &item)
{
    if (item.bytes.isEmpty()) {
        if (item.kind == MediaItem::Kind::Recording) {
            item.bytes = sharedRecordingClip();
        } else {
            // Estate::find does not change the estate; it is only not marked const.
            const Workstation *workstation =
                m_estate ? const_cast<Estate *>(m_estate)->find(item.virtualMachineId) : nullptr;
            item.bytes = renderScreenshot(workstation ? workstation->name : item.virtualMachineId,
                                          workstation ? workstation->employeeName : QString(), item.applicationName,
                                          item.capturedUtc, quint32(item.sequence));
        }
    }
    return item.bytes;
}

// Known bytes win, then the shared clip for recordings; only an unmade screenshot reports the 48 ×
// 1024 = 49152-byte estimate and sets `*estimated`.
qint64 MediaStore::sizeOf(const MediaItem &item, bool *estimated) const
{
    if (estimated)
        *estimated = false;
    if (!item.bytes.isEmpty())
        return item.bytes.size();
    if (item.kind == MediaItem::Kind::Recording)
        return sharedRecordingClip().size();
    if (estimated)
        *estimated = true;
    return EstimatedScreenshotBytes;
}

QList<MediaItem *> MediaStore::ofWorkstation(MediaItem::Kind kind, const QString &vmId)
{
    QList<MediaItem *> out;
    for (MediaItem *item : std::as_const(m_order)) {
        if (item->kind == kind && item->virtualMachineId == vmId)
            out.append(item);
    }
    // A stable sort keeps upload order among items with the same capture time.
    std::stable_sort(out.begin(), out.end(),
                     [](const MediaItem *a, const MediaItem *b) { return a->capturedUtc > b->capturedUtc; });
    return out;
}

QList<MediaItem *> MediaStore::inScope(MediaItem::Kind kind, const MediaScope &scope, const QDateTime &asOf)
{
    QList<MediaItem *> out;
    for (MediaItem *item : ofWorkstation(kind, scope.virtualMachineId)) {
        // Items uploaded after `asOf` are left out, as if they had not arrived yet.
        if (item->uploadedUtc > asOf)
            continue;
        // A present but empty id list matches nothing; the time range is half-open, including
        // `fromUtc` and excluding `toUtc`.
        if (scope.ids && !scope.ids->contains(item->id))
            continue;
        if (scope.fromUtc.isValid() && item->capturedUtc < scope.fromUtc)
            continue;
        if (scope.toUtc.isValid() && item->capturedUtc >= scope.toUtc)
            continue;
        out.append(item);
    }
    return out;
}

QList<MediaItem *> MediaStore::pending(MediaItem::Kind kind)
{
    QList<MediaItem *> out;
    // Returns every unsaved item of the kind in upload order; the `sequence` field is not
    // consulted here.
    for (MediaItem *item : std::as_const(m_order)) {
        // A screenshot record without an image has no file to save.
        if (item->kind == kind && !item->saved && item->hasImage)
            out.append(item);
    }
    return out;
}

bool MediaStore::remove(const QString &id)
{
    // Taking from the hash first makes an unknown or already removed id return false without
    // touching `m_order`.
    MediaItem *item = m_items.take(id);
    if (!item)
        return false;
    m_order.removeOne(item);
    delete item;
    return true;
}

// Resetting the counters makes the n-th-request faults count from this call.
void MediaStore::setFaults(const MediaFaults &f)
{
    faults = f;
    downloadsSinceFaults = 0;
    receiptPostsSinceFaults = 0;
}

QString MediaStore::startJob(MediaItem::Kind kind, const QList<MediaItem *> &items, const QString &scopeLabel)
{
    Q_UNUSED(kind)
    DeletionJob job;
    // Job ids share `m_nextId` with items, so ids like "job-5" and "m5" are never both issued.
    job.id = QStringLiteral("job-%1").arg(m_nextId++);
    job.scopeLabel = scopeLabel;
    job.totalItems = items.size();
    // Ids rather than pointers are kept, so items removed before the job reaches them are skipped
    // rather than dereferenced.
    for (const MediaItem *item : items)
        job.remaining.append(item->id);
    m_jobs.insert(job.id, job);
    const QString id = job.id;
    // The status stays "Queued" until this first tick; with `this` as context the timer is dropped
    // if the store is destroyed first.
    QTimer::singleShot(jobTickMs, this, [this, id] { runJob(id); });
    return id;
}

const DeletionJob *MediaStore::job(const QString &id) const
{
    const auto it = m_jobs.constFind(id);
    // The pointer refers into `m_jobs` and can be invalidated by a later `startJob` inserting into
    // the hash.
    return it == m_jobs.cend() ? nullptr : &*it;
}

void MediaStore::runJob(const QString &id)
{
    auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return;
    DeletionJob &job = *it;
    job.status = QStringLiteral("Running");
    for (int n = 0; n < jobBatch && !job.remaining.isEmpty(); ++n) {
        // The check runs before each deletion, so with 120 items, a batch of 50 and
        // `failJobsAfter` = 60, the first tick deletes 50 and the second deletes 10 and then
        // fails. No further tick is scheduled and the rest stay in `remaining`. A threshold equal
        // to the total never triggers.
        if (faults.failJobsAfter >= 0 && job.processedItems >= faults.failJobsAfter) {
            job.status = QStringLiteral("Failed");
            job.error = QStringLiteral("the storage did not answer");
            return;
        }
        const QString itemId = job.remaining.takeFirst();
        if (MediaItem *item = find(itemId)) {
            // Measured before `remove` deletes the item; unmade screenshots add the estimate. Ids
            // already gone still count as processed but free nothing.
            job.bytesFreed += sizeOf(*item);
            remove(itemId);
        }
        ++job.processedItems;
    }
    if (job.remaining.isEmpty()) {
        job.status = QStringLiteral("Completed");
        return;
    }
    // Reschedules only while items remain, so finished or failed jobs stop ticking.
    QTimer::singleShot(jobTickMs, this, [this, id] { runJob(id); });
}

} // namespace korvane::demo
