/*
 * Plays one recording that is fetched whole into memory and played through a QMediaPlayer supplied
 * by the view. play releases any current buffer and calls fetch, which downloads the content,
 * checks its first bytes for a WebM or MP4 signature, and wraps them in a QBuffer. attach hands
 * that buffer to the player whenever both exist, so the player and the bytes may arrive in either
 * order. m_generation, bumped by play and close, makes fetch drop answers for a recording no
 * longer wanted, and release detaches the player before the buffer it reads is freed.
 */
#include "console/media/recordingplayback.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QMediaPlayer>
#include <QUrl>

namespace korvane::media {

namespace {
// What the bytes are, read from their first bytes: the server's recordings are WebM (an EBML header) or
// MP4 (an `ftyp` box). Anything else cannot be a recording, and would otherwise open as an empty player.
enum class VideoKind { None, WebM, Mp4 };

VideoKind videoKindOf(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\x1A\x45\xDF\xA3")))
        return VideoKind::WebM;
    // An MP4 box starts with a four-byte size, so its type sits at bytes 4 to 7; at least 12 bytes
    // are required.
    if (bytes.size() >= 12 && bytes.mid(4, 4) == QByteArrayLiteral("ftyp"))
        return VideoKind::Mp4;
    return VideoKind::None;
}
} // namespace

RecordingPlayback::RecordingPlayback(QObject *parent) : QObject(parent) {}

RecordingPlayback::~RecordingPlayback()
{
    // The player is stopped and detached before this object's buffer is destroyed.
    release();
}

void RecordingPlayback::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

QObject *RecordingPlayback::player() const
{
    return m_player;
}

void RecordingPlayback::setPlayer(QObject *player)
{
    // Any object that is not a QMediaPlayer is treated as null.
    auto *mediaPlayer = qobject_cast<QMediaPlayer *>(player);
    if (m_player == mediaPlayer)
        return;
    if (m_player) {
        // The old player is stopped and loses its source before its signals are disconnected, so
        // it no longer reads this buffer.
        m_player->stop();
        m_player->setSourceDevice(nullptr);
        disconnect(m_player, nullptr, this, nullptr);
    }
    m_player = mediaPlayer;
    if (mediaPlayer) {
        connect(mediaPlayer, &QMediaPlayer::playbackStateChanged, this, &RecordingPlayback::playerStateChanged);
        connect(mediaPlayer, &QMediaPlayer::positionChanged, this, &RecordingPlayback::playerStateChanged);
        connect(mediaPlayer, &QMediaPlayer::durationChanged, this, &RecordingPlayback::playerStateChanged);
        connect(mediaPlayer, &QMediaPlayer::seekableChanged, this, &RecordingPlayback::playerStateChanged);
        // A file the player cannot decode closes the player with a message, never a blank "0s / 0s".
        connect(mediaPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
            // Errors while no recording bytes are loaded are ignored.
            if (error == QMediaPlayer::NoError || !m_buffer)
                return;
            close();
            Q_EMIT failed(QStringLiteral("The recording could not be played."));
        });
    }
    // The player may come after the video (it is made when the player opens).
    attach();
    Q_EMIT playerChanged();
    Q_EMIT playerStateChanged();
}

void RecordingPlayback::attach()
{
    if (!m_player || !m_buffer)
        return;
    // Rewinds first, so a buffer handed to a new player plays from the start.
    m_buffer->seek(0);
    m_player->setSourceDevice(m_buffer.get(), m_sourceName);
    m_player->play();
}

QString RecordingPlayback::detailText() const
{
    QString text = m_recording.value(QStringLiteral("lengthText")).toString();
    if (m_recording.value(QStringLiteral("onDemand")).toBool())
        text += QStringLiteral(" · On-demand");
    return text;
}

bool RecordingPlayback::playing() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool RecordingPlayback::seekable() const
{
    return m_player && m_player->isSeekable();
}

double RecordingPlayback::positionMs() const
{
    // Without a player, position and duration read 0.
    return m_player ? double(m_player->position()) : 0;
}

double RecordingPlayback::durationMs() const
{
    return m_player ? double(m_player->duration()) : 0;
}

void RecordingPlayback::togglePlaying()
{
    // Does nothing until the recording's bytes are loaded.
    if (!m_player || !m_buffer)
        return;
    if (playing())
        m_player->pause();
    else
        m_player->play();
}

void RecordingPlayback::seek(double positionMs)
{
    // Fractional milliseconds are truncated.
    if (m_player)
        m_player->setPosition(qint64(positionMs));
}

void RecordingPlayback::release()
{
    if (m_player) {
        m_player->stop();
        // The source is removed before the buffer is freed, so the player never holds a destroyed
        // device.
        m_player->setSourceDevice(nullptr);
    }
    m_buffer.reset();
}

void RecordingPlayback::play(const QVariantMap &recording)
{
    release();
    m_recording = recording;
    m_loading = true;
    Q_EMIT stateChanged();
    // Each play takes a new generation, so a slower fetch for an earlier recording is dropped.
    fetch(playingId(), ++m_generation);
}

void RecordingPlayback::close()
{
    ++m_generation; // an answer still on its way is dropped
    release();
    m_recording.clear();
    m_loading = false;
    Q_EMIT stateChanged();
}

QCoro::Task<> RecordingPlayback::fetch(QString id, quint64 generation)
{
    QPointer<RecordingPlayback> self(this);
    if (!m_api)
        co_return;
    const ApiResponse response = co_await m_api->apiRequest(
        QStringLiteral("/api/recordings/%1/content").arg(QString::fromLatin1(QUrl::toPercentEncoding(id))));
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A failed response and a body with an unknown signature are both failures: the first shows
    // the server's message, bounded, and the second shows Fallback.
    const VideoKind kind = response.ok() ? videoKindOf(response.body) : VideoKind::None;
    if (kind == VideoKind::None) {
        m_recording.clear();
        Q_EMIT stateChanged();
        Q_EMIT failed(response.ok() ? Fallback : boundedText(readErrorMessage(response, Fallback)));
        co_return;
    }
    // The buffer is owned here and stays alive until release, while the player reads from it.
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(response.body);
    m_buffer->open(QIODevice::ReadOnly);
    // The name only tells the player what kind of file the bytes are.
    m_sourceName = QUrl(kind == VideoKind::Mp4 ? QStringLiteral("recording.mp4") : QStringLiteral("recording.webm"));
    attach();
    Q_EMIT stateChanged();
}

} // namespace korvane::media
