#pragma once

#include "portal/messaging/messagingchannel.h"

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane::messaging {

/// Inline images of support messages, fetched through the signed-in side's client as
/// `image://attachments/{messageId}`. Only PNG, JPEG, GIF, WebP and BMP whose content says so and that
/// decode within the allocation limit are shown; anything else fails (the view then shows its card).
///
/// QML: `AttachmentImages.use(channel)` once the conversation's channel exists, then
/// `AttachmentImages.source(messageId)` as an Image's source.
class AttachmentImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qint64 CacheBytes = 32 * 1024 * 1024;
    /// Pictures larger than this many pixels are not decoded at all.
    static constexpr qint64 MaxPixels = 40'000'000;
    static inline const QString ProviderId = QStringLiteral("attachments");
    static inline const QString Fallback = QStringLiteral("Failed to load the attachment.");

    explicit AttachmentImages(QQmlEngine *engine, QObject *parent = nullptr);
    static AttachmentImages *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE void use(korvane::messaging::MessagingChannel *channel);
    Q_INVOKABLE QString source(const QString &messageId) const;

    void fetch(const QString &messageId, std::function<void(QByteArray, QString)> done);
    /// Decodes bytes the way the provider does: the image, or a null one when the content is not one of
    /// the inline types or too large. `requested` scales it down (aspect kept) while decoding.
    static QImage decode(const QByteArray &bytes, const QSize &requested, QString *error = nullptr);

private:
    QCoro::Task<> runFetch(QString messageId, std::function<void(QByteArray, QString)> done);

    QPointer<MessagingChannel> m_channel;
    QCache<QString, QByteArray> m_cache{int(CacheBytes / 1024)};
};

} // namespace korvane::messaging
