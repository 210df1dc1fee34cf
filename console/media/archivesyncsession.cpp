/*
 * Binds the process's sync engine to a frame's API client, window context and sign-in state. Each
 * setter ignores an unchanged value, otherwise stores it and calls apply, which finds or makes the
 * engine for the client, starts or stops it, and emits changed.
 */
#include "console/media/archivesyncsession.h"

#include <QQmlEngine>

namespace korvane::media {

ArchiveSyncSession::ArchiveSyncSession(QObject *parent) : QObject(parent) {}

ArchiveSyncSession::~ArchiveSyncSession()
{
    // The engine outlives this object, so it is stopped here rather than left saving.
    if (m_engine)
        m_engine->stop();
}

MediaArchiveSync *ArchiveSyncSession::engineFor(ApiClient *api, WindowContext *context)
{
    if (!api)
        return nullptr;
    // The engine is found as a direct child of the client, so every caller with the same client
    // gets the same engine.
    if (auto *existing = api->findChild<MediaArchiveSync *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *engine = new MediaArchiveSync(api, context ? context->bridge() : nullptr, {}, api);
    // Handed to QML by pages: the client owns it, never the garbage collector.
    QQmlEngine::setObjectOwnership(engine, QQmlEngine::CppOwnership);
    return engine;
}

void ArchiveSyncSession::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    apply();
}

void ArchiveSyncSession::setContext(WindowContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    apply();
}

void ArchiveSyncSession::setSignedIn(bool signedIn)
{
    if (m_signedIn == signedIn)
        return;
    m_signedIn = signedIn;
    apply();
}

void ArchiveSyncSession::apply()
{
    // Without both a client and a context there is no engine.
    MediaArchiveSync *engine = m_api && m_context ? engineFor(m_api, m_context) : nullptr;
    // Switching to another client's engine, or to none, stops the one held until now.
    if (m_engine && m_engine != engine)
        m_engine->stop();
    m_engine = engine;
    if (m_engine) {
        // Saving runs only inside the desktop app, and only for a signed-in administrator.
        if (m_signedIn && m_context->insideDesktopApp())
            m_engine->start();
        else
            m_engine->stop();
    }
    Q_EMIT changed();
}

} // namespace korvane::media
