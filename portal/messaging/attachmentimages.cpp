/*
 * Serves support-message images to QML through an asynchronous image provider registered on the
 * engine under ProviderId. Each request creates a response on the image loader's thread. The fetch
 * is then queued onto this object's thread, where a kilobyte-weighted cache answers or the current
 * channel is asked for the bytes. The result comes back through a mutex-guarded link, so a
 * response that was destroyed meanwhile is simply not told. A live response decodes the bytes
 * after checking their content type and pixel count. Fetches need a channel set through use(), and
 * changing the channel empties the cache.
 */
#include "portal/messaging/attachmentimages.h"

#include "console/net/errorbody.h"
#include "portal/messaging/attachmentrules.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QUrl>

namespace korvane::messaging {

namespace {
class AttachmentResponse;

// The response lives on the image loader's thread and may go away at any time; the fetch ends on the
// client's thread and reaches it only through this link.
struct ResponseLink {
    // Held while a fetch delivers and while the response clears its pointer, so the two never
    // overlap.
    QMutex mutex;
    // Null once the response is destroyed; the fetch callback then drops its result.
    AttachmentResponse *response = nullptr;
};

// One image request: the requested size, the decoded picture or an error, and the link through
// which the fetch reaches it.
class AttachmentResponse final : public QQuickImageResponse {
public:
    AttachmentResponse(QSize requested, std::shared_ptr<ResponseLink> link)
        : m_requested(requested), m_link(std::move(link))
    {
        // Set without the lock, because the fetch is only queued after construction returns.
        m_link->response = this;
    }
    ~AttachmentResponse() override
    {
        // Taking the lock waits for any deliver in progress, so the object is not destroyed while
        // the fetch is inside it.
        QMutexLocker lock(&m_link->mutex);
        m_link->response = nullptr;
    }
    QQuickTextureFactory *textureFactory() const override
    {
        // Built from whatever m_image holds, which is a null image after a failure.
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    // Atomic because it is set on the loader's side while deliver reads it on the fetch's side; a
    // later deliver then emits nothing.
    void cancel() override { m_cancelled = true; }

    // Runs with the link's mutex held. An empty error means the bytes arrived and are decoded at
    // the requested size; otherwise the error is kept and the image stays null.
    void deliver(const QByteArray &bytes, const QString &error)
    {
        if (m_cancelled)
            return;
        if (error.isEmpty())
            m_image = AttachmentImages::decode(bytes, m_requested, &m_error);
        else
            m_error = error;
        // Emitted for failures too, so the view stops waiting and reads errorString.
        Q_EMIT finished();
    }

private:
    QSize m_requested;
    std::shared_ptr<ResponseLink> m_link;
    QImage m_image;
    QString m_error;
    std::atomic_bool m_cancelled = false;
};

class AttachmentProvider final : public QQuickAsyncImageProvider {
public:
    explicit AttachmentProvider(AttachmentImages *images) : m_images(images) {}

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        // Shared by the response and the queued fetch, so whichever lives longer still finds valid
        // memory.
        auto link = std::make_shared<ResponseLink>();
        auto *response = new AttachmentResponse(requestedSize, link);
        // The id arrives percent-encoded, as source() wrote it: for example "a%2Fb" becomes "a/b"
        // again.
        const QString messageId = QUrl::fromPercentEncoding(id.toUtf8());
        // Queued onto the AttachmentImages object's thread, where the cache and the channel are
        // used; this method itself runs on the loader's thread.
        QMetaObject::invokeMethod(
            m_images.data(),
            [images = m_images, messageId, link] {
                // Nothing is fetched once the AttachmentImages object is gone.
                if (!images)
                    return;
                // The callback runs at once on a cache hit, or later after the network call.
                // Either way it delivers only while the response still exists.
                images->fetch(messageId, [link](QByteArray bytes, QString error) {
                    QMutexLocker lock(&link->mutex);
                    if (link->response)
                        link->response->deliver(bytes, error);
                });
            },
            Qt::QueuedConnection);
        return response;
    }

private:
    // Guarded because the engine owns the provider, and the provider can outlive this object.
    QPointer<AttachmentImages> m_images;
};
} // namespace

AttachmentImages::AttachmentImages(QQmlEngine *engine, QObject *parent) : QObject(parent)
{
    // Registers only once per engine; a second instance on the same engine leaves the first one's
    // provider in place.
    if (engine && !engine->imageProvider(ProviderId))
        engine->addImageProvider(ProviderId, new AttachmentProvider(this));
}

AttachmentImages *AttachmentImages::create(QQmlEngine *engine, QJSEngine *)
{
    return new AttachmentImages(engine);
}

void AttachmentImages::use(MessagingChannel *channel)
{
    if (m_channel == channel)
        return;
    m_channel = channel;
    m_cache.clear(); // another side or sign-in sees other attachments
}

QString AttachmentImages::source(const QString &messageId) const
{
    // An empty id gives an empty source, so the Image loads nothing.
    if (messageId.isEmpty())
        return {};
    // Percent-encoding keeps slashes and other reserved characters inside one path segment; the
    // provider decodes them back.
    return QStringLiteral("image://%1/%2").arg(ProviderId, QString::fromLatin1(QUrl::toPercentEncoding(messageId)));
}

QImage AttachmentImages::decode(const QByteArray &bytes, const QSize &requested, QString *error)
{
    // Every failure reports the same text and yields a null image.
    auto fail = [error] {
        if (error)
            *error = QStringLiteral("Couldn't load image");
        return QImage();
    };
    // The server's type is the other side's word; the content decides.
    if (!isInlineImageType(sniffMimeType(bytes.left(4096), QString())))
        return fail();
    // Only the first 4 KB were sniffed, with no file name, so a name can never make bytes count as
    // an image. The decoder then reads the header size before any pixels are allocated.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Width times height is computed in 64 bits. For example, 8000 × 6000 = 48,000,000 is over
    // MaxPixels and fails, and an unreadable header gives an invalid size and fails too.
    if (!full.isValid() || qint64(full.width()) * full.height() > MaxPixels)
        return fail();
    // Scales down only. A 4000×3000 picture asked at 400×400 decodes as 400×300, while a 200×100
    // one stays full size. An invalid or empty request decodes at full size.
    if (requested.isValid() && !requested.isEmpty() &&
        (full.width() > requested.width() || full.height() > requested.height()))
        reader.setScaledSize(full.scaled(requested, Qt::KeepAspectRatio));
    QImage image = reader.read();
    return image.isNull() ? fail() : image;
}

void AttachmentImages::fetch(const QString &messageId, std::function<void(QByteArray, QString)> done)
{
    // A cache hit answers synchronously, inside the caller's own call.
    if (const QByteArray *cached = m_cache.object(messageId)) {
        done(*cached, {});
        return;
    }
    // The coroutine is started without being awaited; done is called when it finishes.
    runFetch(messageId, std::move(done));
}

QCoro::Task<> AttachmentImages::runFetch(QString messageId, std::function<void(QByteArray, QString)> done)
{
    QPointer<AttachmentImages> self(this);
    // Captured now, so a later use() does not change where this fetch reads from.
    QPointer<MessagingChannel> channel = m_channel;
    if (!channel) {
        // Without a channel the request fails at once with the generic text.
        done({}, Fallback);
        co_return;
    }
    const ApiResponse response = co_await channel->get(channel->attachmentPath(messageId));
    // Once this object is gone, done is never called.
    if (!self)
        co_return;
    if (!response.ok()) {
        // A server refusal carries its own message when the body has one; an unreachable server
        // gets the generic text.
        done({}, response.reached() ? readErrorMessage(response, Fallback) : Fallback);
        co_return;
    }
    // Keeps only bodies up to a quarter of the cache (8 MB), each weighted in kilobytes with a
    // minimum of 1. A 300 KB image costs 300 of the 32768 units, and a 500-byte one costs 1.
    if (response.body.size() <= CacheBytes / 4)
        m_cache.insert(messageId, new QByteArray(response.body), std::max<int>(1, int(response.body.size() / 1024)));
    done(response.body, {});
}

} // namespace korvane::messaging
