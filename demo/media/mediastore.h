#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::demo {

class Estate;

// One uploaded screenshot or recording. The bytes are made when first asked for (rendered screenshots,
// the shared encoded clip) unless a test handed in its own.
struct MediaItem {
    enum class Kind { Screenshot, Recording };
    Kind kind = Kind::Screenshot;
    QString id;
    QString virtualMachineId;
    QString key;
    quint64 sequence = 0; // upload order; the pending list's cursor
    QDateTime capturedUtc;
    QDateTime uploadedUtc;
    bool saved = false;
    QByteArray bytes; // empty until made
    // Screenshots
    bool hasImage = true;
    QString category;
    QString taskLabel;
    QString applicationName;
    QString windowTitle;
    QString url;
    // Recordings
    double durationSeconds = 0;
    bool onDemand = false;

    QString kindName() const { return kind == Kind::Recording ? QStringLiteral("Recording") : QStringLiteral("Screenshot"); }
    QString extension() const { return kind == Kind::Recording ? QStringLiteral("webm") : QStringLiteral("jpg"); }
};

// Switches a test turns on to see how the console copes. Counters count from the moment they are set.
struct MediaFaults {
    int truncateDownloadAt = 0;   // the n-th archive download from now answers half the file
    int rejectReceiptsAt = 0;     // the n-th receipt post from now refuses every item in it
    int slowDownloadMs = 0;       // every archive download answers after this delay
    int unreachableRequests = 0;  // the next n media-archive requests drop the connection unanswered
    int failJobsAfter = -1;       // background deletion jobs stop with an error after this many items
};

// What a deletion scope covers: one workstation, and either some ids, a time range, or everything.
struct MediaScope {
    QString virtualMachineId;
    std::optional<QStringList> ids;
    QDateTime fromUtc;
    QDateTime toUtc;
};

// A background deletion job.
struct DeletionJob {
    QString id;
    QString status = QStringLiteral("Queued"); // Queued, Running, Completed, Failed
    QString scopeLabel;
    QList<QString> remaining;
    qint64 processedItems = 0;
    qint64 totalItems = 0;
    qint64 bytesFreed = 0;
    QString error;
};

// The server's media: screenshots and recordings of every workstation, what was saved to an archive, and
// the background deletion jobs. In memory, seeded for the hand-made workstations.
class MediaStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 EstimatedScreenshotBytes = 48 * 1024;

    explicit MediaStore(QObject *parent = nullptr);
    ~MediaStore() override { clear(); }

    // A few days of screenshots and recordings for the first workstations of the estate.
    void seed(const Estate &estate, const QDateTime &now);
    void clear();

    MediaItem &addScreenshot(const QString &vmId, const QDateTime &capturedUtc);
    MediaItem &addRecording(const QString &vmId, const QDateTime &capturedUtc, bool onDemand = false);
    // An item whose bytes are given (benchmarks use large ones).
    MediaItem &addBlob(MediaItem::Kind kind, const QString &vmId, const QDateTime &capturedUtc, QByteArray bytes);

    MediaItem *find(const QString &id);
    MediaItem *findByKey(MediaItem::Kind kind, const QString &key);
    // The item's bytes, made now if needed.
    const QByteArray &bytesOf(MediaItem &item);
    // Bytes when known without making them (screenshots are estimated), and whether it was estimated.
    qint64 sizeOf(const MediaItem &item, bool *estimated = nullptr) const;

    // Items of one kind, newest capture first.
    QList<MediaItem *> ofWorkstation(MediaItem::Kind kind, const QString &vmId);
    // Items a scope covers that were uploaded by `asOf`.
    QList<MediaItem *> inScope(MediaItem::Kind kind, const MediaScope &scope, const QDateTime &asOf);
    // Items not yet saved, in upload order, after the cursor.
    QList<MediaItem *> pending(MediaItem::Kind kind);
    bool remove(const QString &id);
    int size() const { return int(m_items.size()); }

    // Archive receipts.
    QDateTime lastSavedUtc;
    QString lastSavedDevice;
    qint64 serverTotalBytes = 500LL * 1024 * 1024 * 1024;
    qint64 serverFreeBytes = 320LL * 1024 * 1024 * 1024;
    bool intakePaused = false;

    MediaFaults faults;
    void setFaults(const MediaFaults &f);
    int downloadsSinceFaults = 0;
    int receiptPostsSinceFaults = 0;

    // Background jobs; the tick deletes `jobBatch` items every `jobTickMs`.
    int jobTickMs = 200;
    int jobBatch = 50;
    QString startJob(MediaItem::Kind kind, const QList<MediaItem *> &items, const QString &scopeLabel);
    const DeletionJob *job(const QString &id) const;

private:
    MediaItem &insert(MediaItem item);
    void runJob(const QString &id);

    const Estate *m_estate = nullptr; // names the workstation in rendered screenshots
    QList<MediaItem *> m_order; // upload order
    QHash<QString, MediaItem *> m_items;
    QHash<QString, DeletionJob> m_jobs;
    quint64 m_nextSequence = 1;
    quint64 m_nextId = 1;
};

} // namespace korvane::demo
