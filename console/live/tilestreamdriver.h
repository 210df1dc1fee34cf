#pragma once

#include "console/live/sessiondriver.h"
#include "console/live/viewingapi.h"
#include "console/net/apiclient.h"
#include "console/workstations/workstationstore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace korvane::live {

/// One grid tile's viewing session: asks for a ticket, opens the media connection, samples the
/// statistics, polls the capture state, recovers on its own and stops the session with a reason on
/// every way out.
class TileStreamDriver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    /// The tile is viewing and its workstation is connected.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// The view's VideoOutput; its sink receives the decoded frames.
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoSinkChanged)
    /// "idle", "connecting", "connected" or "failed".
    Q_PROPERTY(QString mediaState READ mediaState NOTIFY mediaStateChanged)
    Q_PROPERTY(QVariantMap stats READ statsVariant NOTIFY statsChanged)
    /// The capture-state label or the recovery banner; empty for none.
    Q_PROPERTY(QString banner READ banner NOTIFY bannerChanged)
    /// `{profile, maxWidth, maxHeight, targetFps}`, empty when the server applied none.
    Q_PROPERTY(QVariantMap appliedQuality READ appliedQualityVariant NOTIFY appliedQualityChanged)
    Q_PROPERTY(QString captureState READ captureStateText NOTIFY bannerChanged)

public:
    explicit TileStreamDriver(QObject *parent = nullptr);
    ~TileStreamDriver() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    bool active() const { return m_active; }
    void setActive(bool active);
    QVideoSink *videoSink() const { return m_session.videoSink(); }
    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    void setVideoSink(QVideoSink *sink);

    QString mediaState() const { return m_session.state(); }
    QVariantMap statsVariant() const { return m_session.sampler().stats().toVariant(); }
    QString banner() const { return m_session.banner(); }
    QVariantMap appliedQualityVariant() const;
    QString captureStateText() const { return captureState().value_or(QString()); }
    std::optional<QString> captureState() const { return m_session.sampler().captureState(); }

    // For tests and for the product's wiring.
    void setEnvironment(MediaEnvironment environment)
    {
        m_session.setEnvironment(std::move(environment));
        m_environmentSet = true;
    }
    void setCapturePollIntervalMs(int ms) { m_capturePoll.setInterval(ms); }
    StreamSampler &sampler() { return m_session.sampler(); }
    QString sessionId() const { return m_sessionId; }
    MediaConnection *connection() const { return m_session.connection(); }
    int restartCount() const { return m_restarts; }
    /// The recovery policy's reconnect: a new session, the old one stopped with "AutoReconnect".
    void restart();

Q_SIGNALS:
    void apiChanged();
    void storeChanged();
    void vmIdChanged();
    void activeChanged();
    void videoSinkChanged();
    void mediaStateChanged();
    void statsChanged();
    void bannerChanged();
    void appliedQualityChanged();
    /// The server ended the session; the tile returns to "Start viewing".
    void sessionEnded();

private:
    struct Attempt {
        bool tornDown = false;
        QString reasonAtTearDown;
    };

    QCoro::Task<> run(std::shared_ptr<Attempt> attempt);
    void start();
    void tearDown();
    void onStateChanged();
    QCoro::Task<> pollCapture();

    QPointer<ApiClient> m_api;
    QPointer<WorkstationStore> m_store;
    QString m_vmId;
    bool m_active = false;
    QPointer<QObject> m_videoOutput;
    bool m_environmentSet = false;
    std::unique_ptr<MonitorHub> m_hub;

    std::shared_ptr<Attempt> m_attempt;
    QString m_sessionId;
    std::optional<AppliedQuality> m_applied;
    QString m_pendingReason = stopreason::TileClosed;
    int m_restarts = 0;
    SessionDriver m_session;
    QTimer m_capturePoll;
};

} // namespace korvane::live
