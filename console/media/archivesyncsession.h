#pragma once

#include "console/core/windowcontext.h"
#include "console/media/mediaarchivesync.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvane::media {

/// The process's one sync engine, and the rule that runs it: started while an administrator is signed
/// in inside the desktop app, stopped otherwise. The engine belongs to the API client (one per process)
/// and outlives the frames and pages that use it.
///
/// QML: the frame holds one `ArchiveSyncSession { api; context; signedIn }`; pages reach the same engine
/// with `MediaArchive.engineFor(api, context)`.
class ArchiveSyncSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY changed REQUIRED)
    Q_PROPERTY(korvane::WindowContext *context READ context WRITE setContext NOTIFY changed REQUIRED)
    Q_PROPERTY(bool signedIn READ signedIn WRITE setSignedIn NOTIFY changed)
    Q_PROPERTY(korvane::media::MediaArchiveSync *engine READ engine NOTIFY changed)

public:
    explicit ArchiveSyncSession(QObject *parent = nullptr);
    ~ArchiveSyncSession() override;

    /// The engine of this client, made on first use.
    static MediaArchiveSync *engineFor(ApiClient *api, WindowContext *context);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WindowContext *context() const { return m_context; }
    void setContext(WindowContext *context);
    bool signedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);
    MediaArchiveSync *engine() const { return m_engine; }

Q_SIGNALS:
    void changed();

private:
    void apply();

    QPointer<ApiClient> m_api;
    QPointer<WindowContext> m_context;
    QPointer<MediaArchiveSync> m_engine;
    bool m_signedIn = false;
};

/// Where pages find the process's sync engine without starting or stopping it.
class MediaArchive : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE korvane::media::MediaArchiveSync *engineFor(korvane::ApiClient *api, korvane::WindowContext *context) const
    {
        return ArchiveSyncSession::engineFor(api, context);
    }
};

} // namespace korvane::media
