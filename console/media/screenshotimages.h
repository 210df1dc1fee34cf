#pragma once

#include "console/net/apiclient.h"

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane::media {

/// The screenshot image call, shared by every view that shows screenshots: images come through the
/// signed-in client (QML itself may not fetch them) as `image://screenshots/{screenshotRef}`, with a
/// small cache bounded in bytes so that paging back and forth does not fetch everything again.
///
/// QML: call `ScreenshotImages.use(api)` once, then give an Image `ScreenshotImages.source(ref)`.
class ScreenshotImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qint64 CacheBytes = 32 * 1024 * 1024;
    static inline const QString ProviderId = QStringLiteral("screenshots");
    static inline const QString Fallback = QStringLiteral("Failed to load the screenshot.");

    explicit ScreenshotImages(QQmlEngine *engine, QObject *parent = nullptr);
    static ScreenshotImages *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE void use(korvane::ApiClient *api);
    /// The image URL of a reference; empty for none (the tile then shows "Unavailable").
    Q_INVOKABLE QString source(const QString &screenshotRef) const;

    /// Fetches (or takes from the cache) the bytes of one image; an error message on failure.
    void fetch(const QString &ref, std::function<void(QByteArray, QString)> done);
    int cachedCount() const { return m_cache.count(); }

private:
    QCoro::Task<> runFetch(QString ref, std::function<void(QByteArray, QString)> done);

    QPointer<ApiClient> m_api;
    QCache<QString, QByteArray> m_cache{int(CacheBytes / 1024)}; // cost in KiB
};

} // namespace korvane::media
