#pragma once

#include "demo/authservice.h"
#include "demo/media/mediastore.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace korvane::demo {
class AuditTrail;
}

namespace korvane::demo::policies {

struct RetentionPolicy {
    bool enabled = true;
    int hours = 720;
    bool isDefault = true;
    QDateTime updatedUtc;
};

struct RetentionRun {
    QDateTime utc;
    qint64 removed = 0;
    qint64 bytes = 0;
};

// Automatic deletion of recordings and screenshots: one policy per kind, the stored figures from the
// media store, and the cleanup, which removes only items an administrator's computer has saved.
class Retention : public QObject {
    Q_OBJECT
public:
    Retention(AuthService &auth, Estate &estate, MediaStore &media, AuditTrail &audit, QObject *parent = nullptr);

    void addRoutes(Router &router);

    RetentionPolicy &policy(MediaItem::Kind kind) { return kind == MediaItem::Kind::Recording ? m_recordings : m_screenshots; }
    std::optional<RetentionRun> lastRun(MediaItem::Kind kind) const
    {
        return kind == MediaItem::Kind::Recording ? m_lastRecordingsRun : m_lastScreenshotsRun;
    }
    // One cleanup now: removes the saved items older than each enabled policy's period; unsaved ones stay.
    void sweep(const QDateTime &now);

    int sweepIntervalMinutes = 60;
    qint64 pendingStorageDeletions = 2;
    qint64 pendingStorageBytes = 3 * 1024 * 1024;
    qint64 failingStorageDeletions = 1;

private:
    HttpResponse overview(const HttpRequest &request);
    HttpResponse save(const HttpRequest &request, MediaItem::Kind kind);
    QList<MediaItem *> itemsOf(MediaItem::Kind kind) const;
    QJsonObject overviewJson() const;

    AuthService &m_auth;
    Estate &m_estate;
    MediaStore &m_media;
    AuditTrail &m_audit;
    RetentionPolicy m_recordings{true, 720, true, {}};
    RetentionPolicy m_screenshots{true, 168, true, {}};
    std::optional<RetentionRun> m_lastRecordingsRun;
    std::optional<RetentionRun> m_lastScreenshotsRun;
    QTimer m_sweepTimer;
};

} // namespace korvane::demo::policies
