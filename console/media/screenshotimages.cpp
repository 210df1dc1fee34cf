/*
 * Serves screenshot images to QML Image items through an asynchronous image provider that gets the
 * bytes through the signed-in client. The provider runs on the image loader's thread: it creates a
 * response and queues the fetch onto the ScreenshotImages object's thread. When the bytes arrive,
 * a mutex-guarded shared link hands them to the response only if the response still exists. The
 * response then decodes and optionally scales the bytes and signals finished. ScreenshotImages
 * keeps a byte-bounded cache keyed by reference, which use() clears whenever a different client is
 * set.
 */
#include "console/media/screenshotimages.h"

#include "console/net/errorbody.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QUrl>

namespace korvane::media {

namespace {
class ScreenshotResponse;

// The response lives on the image loader's thread and may be deleted there at any time; the fetch
// finishes on the client's thread and reaches it only through this link.
struct ResponseLink {
    QMutex mutex;
    // Null once the response's destructor has run; the fetch callback checks it under the mutex
    // before delivering.
    ScreenshotResponse *response = nullptr;
};

// One image on its way to an Image item. The item may go away first: cancel() then drops the result.
class ScreenshotResponse final : public QQuickImageResponse {
public:
    ScreenshotResponse(QSize requested, std::shared_ptr<ResponseLink> link) : m_requested(requested), m_link(std::move(link))
    {
        // Set before the provider queues the fetch, so the callback finds the response here.
        m_link->response = this;
    }
    ~ScreenshotResponse() override
    {
        // Clearing under the lock means a callback already holding the mutex finishes its delivery
        // before the object goes, and any later callback finds null.
        QMutexLocker lock(&m_link->mutex);
        m_link->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    // Atomic because the loader thread sets it while deliver runs on the client's thread; deliver
    // checks it only once, on entry.
    void cancel() override { m_cancelled = true; }

    void deliver(const QByteArray &bytes, const QString &error)
    {
        if (m_cancelled)
            return;
        if (error.isEmpty()) {
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            // An invalid or empty requested size decodes at full size; otherwise the image is
            // scaled to fit inside it with its aspect kept, e.g. a 1920x1080 screenshot with
            // 400x400 requested decodes at 400x225.
            if (m_requested.isValid() && !m_requested.isEmpty()) {
                const QSize full = reader.size();
                if (full.isValid())
                    reader.setScaledSize(full.scaled(m_requested, Qt::KeepAspectRatio));
            }
            m_image = reader.read();
            // Bytes that do not decode give the generic fallback text rather than a decoder
            // message.
            if (m_image.isNull())
                m_error = ScreenshotImages::Fallback;
        } else {
            m_error = error;
        }
        // Emitted on success and on error alike, so the Image item leaves its loading state either
        // way.
        Q_EMIT finished();
    }

private:
    QSize m_requested;
    std::shared_ptr<ResponseLink> m_link;
    QImage m_image;
    QString m_error;
    std::atomic_bool m_cancelled = false;
};

class ScreenshotProvider final : public QQuickAsyncImageProvider {
public:
    explicit ScreenshotProvider(ScreenshotImages *images) : m_images(images) {}

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        auto link = std::make_shared<ResponseLink>();
        auto *response = new ScreenshotResponse(requestedSize, link);
        // The id arrives percent-encoded as source() built it; decoding restores the original
        // reference.
        const QString ref = QUrl::fromPercentEncoding(id.toUtf8());
        // Called on the image loader's thread; the fetch belongs on the thread of the client.
        QMetaObject::invokeMethod(
            m_images.data(),
            [images = m_images, ref, link] {
                // The singleton may be destroyed between queuing and running; then no fetch is
                // made.
                if (!images)
                    return;
                images->fetch(ref, [link](QByteArray bytes, QString error) {
                    QMutexLocker lock(&link->mutex);
                    if (link->response)
                        link->response->deliver(bytes, error);
                });
            },
            Qt::QueuedConnection);
        return response;
    }

private:
    QPointer<ScreenshotImages> m_images;
};
} // namespace

ScreenshotImages::ScreenshotImages(QQmlEngine *engine, QObject *parent) : QObject(parent)
{
    // Only the first instance registers the provider on an engine; the provider keeps a guarded
    // pointer to this object.
    if (engine && !engine->imageProvider(ProviderId))
        engine->addImageProvider(ProviderId, new ScreenshotProvider(this));
}

ScreenshotImages *ScreenshotImages::create(QQmlEngine *engine, QJSEngine *)
{
    return new ScreenshotImages(engine);
}

void ScreenshotImages::use(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    m_cache.clear(); // another sign-in may see other images
}

QString ScreenshotImages::source(const QString &screenshotRef) const
{
    if (screenshotRef.isEmpty())
        return {};
    // The reference is percent-encoded, so slashes and other URL characters in it stay within a
    // single path segment of the image URL.
    return QStringLiteral("image://%1/%2").arg(ProviderId, QString::fromLatin1(QUrl::toPercentEncoding(screenshotRef)));
}

void ScreenshotImages::fetch(const QString &ref, std::function<void(QByteArray, QString)> done)
{
    // A cache hit calls done at once, still inside the queued call on this object's thread.
    if (const QByteArray *cached = m_cache.object(ref)) {
        done(*cached, {});
        return;
    }
    runFetch(ref, std::move(done));
}

QCoro::Task<> ScreenshotImages::runFetch(QString ref, std::function<void(QByteArray, QString)> done)
{
    QPointer<ScreenshotImages> self(this);
    // Without a client, the fallback message is delivered at once.
    if (!m_api) {
        done({}, Fallback);
        co_return;
    }
    const ApiResponse response = co_await m_api->apiRequest(
        QStringLiteral("/api/activity/screenshots/") + QString::fromLatin1(QUrl::toPercentEncoding(ref)));
    // The object may be destroyed while the request is in flight; then done is not called and the
    // cache is not touched.
    if (!self)
        co_return;
    if (!response.ok()) {
        done({}, readErrorMessage(response, Fallback));
        co_return;
    }
    // The cost is the body size in KiB, at least 1, to match the cache's KiB capacity; e.g. a
    // 300,000-byte body costs 292. QCache does not keep a body whose cost exceeds the whole
    // capacity.
    m_cache.insert(ref, new QByteArray(response.body), std::max<int>(1, int(response.body.size() / 1024)));
    done(response.body, {});
}

} // namespace korvane::media
