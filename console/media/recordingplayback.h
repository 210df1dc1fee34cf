/*
 * Declares a QML object that plays one recording from memory. The recording's list row is kept in
 * m_recording, and playingId and startText are read from it. The video bytes sit in a QBuffer that
 * the object owns, and the player is reached through a guarded pointer. Its properties are split
 * over two signals: stateChanged covers the recording, loading and ready, and playerStateChanged
 * covers playing, seekable, position and duration.
 */
#pragma once

#include "console/net/apiclient.h"

#include <QBuffer>
#include <QUrl>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

// Only a forward declaration is needed, because the player is held through a QPointer and is never
// used by value here.
class QMediaPlayer;

namespace korvane::media {

/// Plays one recording: its video comes through the signed-in client and is handed to the player from
/// memory, so nothing touches the disk. Playing another or closing releases the video held before.
class RecordingPlayback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QString playingId READ playingId NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap recording READ recording NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY stateChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playerStateChanged)
    Q_PROPERTY(bool seekable READ seekable NOTIFY playerStateChanged)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY playerStateChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY playerStateChanged)

public:
    static inline const QString Fallback = QStringLiteral("Failed to load the recording.");

    explicit RecordingPlayback(QObject *parent = nullptr);
    ~RecordingPlayback() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QObject *player() const;
    void setPlayer(QObject *player);
    // Reads the `id` key of the current row, so it is an empty string when no recording is set.
    QString playingId() const { return m_recording.value(QStringLiteral("id")).toString(); }
    QVariantMap recording() const { return m_recording; }
    bool loading() const { return m_loading; }
    // True exactly while a buffer is held. This says nothing about whether the player has finished
    // loading the media.
    bool ready() const { return m_buffer != nullptr; }
    QString startText() const { return m_recording.value(QStringLiteral("startText")).toString(); }
    /// "{duration} · {size}", followed by " · On-demand" for an on-demand recording.
    QString detailText() const;
    bool playing() const;
    bool seekable() const;
    double positionMs() const;
    double durationMs() const;
    // The size of the buffer held now, or 0 when no video is held.
    qint64 heldBytes() const { return m_buffer ? m_buffer->size() : 0; }

    /// `recording` is a row of the recordings list (`id`, …).
    Q_INVOKABLE void play(const QVariantMap &recording);
    Q_INVOKABLE void close();
    Q_INVOKABLE void togglePlaying();
    Q_INVOKABLE void seek(double positionMs);

Q_SIGNALS:
    void apiChanged();
    void playerChanged();
    void stateChanged();
    void playerStateChanged();
    void failed(const QString &message);

private:
    // The id is taken by value so that it stays alive across the coroutine's suspensions, after
    // the caller's argument may be gone.
    QCoro::Task<> fetch(QString id, quint64 generation);
    void release();
    void attach();

    // Both pointers become null if the client or the player is destroyed, so every use must allow
    // for null.
    QPointer<ApiClient> m_api;
    QPointer<QMediaPlayer> m_player;
    QVariantMap m_recording;
    bool m_loading = false;
    quint64 m_generation = 0;
    // The sole owner of the in-memory video, and the object that `ready` and `heldBytes` are
    // derived from.
    std::unique_ptr<QBuffer> m_buffer;
    QUrl m_sourceName;
};

} // namespace korvane::media
