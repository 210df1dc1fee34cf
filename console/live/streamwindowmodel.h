#pragma once

#include "console/live/sessiondriver.h"
#include "console/live/viewingsessioncontroller.h"
#include "console/workstations/workstationstore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

namespace korvane::live {

/// The stream window: one workstation's session through the controller, its media with sound, the
/// workstation's displays and capture state, quality, display choice, the overlay's figures, the
/// session duration, and a stop on every way out.
class StreamWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY configChanged REQUIRED)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY configChanged REQUIRED)
    /// The view's VideoOutput; its sink receives the decoded frames.
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY configChanged)
    Q_PROPERTY(korvane::live::ViewingSessionController *controller READ controller NOTIFY configChanged)
    Q_PROPERTY(QString mediaState READ mediaState NOTIFY mediaStateChanged)
    Q_PROPERTY(bool audioPermitted READ audioPermitted NOTIFY ticketChanged)
    Q_PROPERTY(bool remoteControlPermitted READ remoteControlPermitted NOTIFY ticketChanged)
    Q_PROPERTY(bool talkAvailable READ talkAvailable NOTIFY mediaStateChanged)
    Q_PROPERTY(QString qualityMode READ qualityMode NOTIFY qualityChanged)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY qualityChanged)
    Q_PROPERTY(QString qualityError READ qualityError NOTIFY qualityChanged)
    Q_PROPERTY(QStringList qualityModes READ qualityModeList CONSTANT)
    /// `[{id, displayIndex, friendlyName, width, height, label, selected}]`
    Q_PROPERTY(QVariantList displays READ displaysVariant NOTIFY displaysChanged)
    Q_PROPERTY(QString displayLabel READ displayLabel NOTIFY displaysChanged)
    Q_PROPERTY(QString sourceResolution READ sourceResolution NOTIFY displaysChanged)
    Q_PROPERTY(QVariantMap stats READ statsVariant NOTIFY statsChanged)
    Q_PROPERTY(QString banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(bool soundBlocked READ soundBlocked NOTIFY soundChanged)
    Q_PROPERTY(QString duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool stopped READ stopped NOTIFY stoppedChanged)

public:
    explicit StreamWindowModel(QObject *parent = nullptr);
    ~StreamWindowModel() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    QVideoSink *videoSink() const { return m_session.videoSink(); }
    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);
    void setVideoSink(QVideoSink *sink);
    ViewingSessionController *controller() const { return m_controller; }

    QString mediaState() const { return m_session.state(); }
    bool audioPermitted() const;
    bool remoteControlPermitted() const;
    bool talkAvailable() const { return m_session.connection() && m_session.connection()->talk(); }
    QString qualityMode() const { return m_qualityMode; }
    QString qualityLabel() const;
    QString qualityError() const { return m_qualityError; }
    QStringList qualityModeList() const { return qualityModes(); }
    QVariantList displaysVariant() const;
    QString displayLabel() const;
    QString sourceResolution() const;
    QVariantMap statsVariant() const { return m_session.sampler().stats().toVariant(); }
    QString banner() const { return m_session.banner(); }
    bool soundBlocked() const { return m_soundBlocked; }
    QString duration() const;
    bool stopped() const { return m_stopped; }

    /// Sets the title's workstation and asks for the first ticket; starts the workstation reading.
    Q_INVOKABLE void start();
    /// The reconnect button: logged as a lost connection, recovery reset, a new ticket.
    Q_INVOKABLE void reconnect();
    /// "Retry" after a denial and "Reconnect" after a failure.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void chooseDisplay(const QString &displayId);
    Q_INVOKABLE void changeQuality(const QString &mode);
    Q_INVOKABLE void noteFullScreen(bool entered);
    Q_INVOKABLE void unmute();
    /// Exit Stream: stops the session with "Explicit"; the view then leaves for the console.
    Q_INVOKABLE void exitStream();
    /// The window goes away for good (closing the program included): the keep-alive stop.
    Q_INVOKABLE void unload();

    // For tests.
    void setEnvironment(MediaEnvironment environment)
    {
        m_session.setEnvironment(std::move(environment));
        m_environmentSet = true;
    }
    void setWorkstationPollIntervalMs(int ms) { m_workstationPoll.setInterval(ms); }
    StreamSampler &sampler() { return m_session.sampler(); }
    MediaConnection *connection() const { return m_session.connection(); }
    void setElapsedSeconds(qint64 seconds) { m_elapsedOffset = seconds - m_opened.elapsed() / 1000; }

Q_SIGNALS:
    void configChanged();
    void mediaStateChanged();
    void ticketChanged();
    void qualityChanged();
    void displaysChanged();
    void statsChanged();
    void bannerChanged();
    void soundChanged();
    void durationChanged();
    void stoppedChanged();

private:
    void onAuthorized();
    void tearDownMedia();
    void setStopped(bool stopped);
    void setSoundBlocked(bool blocked);
    void autoReconnect();
    void requestNewTicket();
    QCoro::Task<> readWorkstation();
    QCoro::Task<> runQualityChange(QString sessionId, QString mode);
    void onStream(rtc::MediaStream *stream);

    QPointer<ApiClient> m_api;
    QString m_vmId;
    QPointer<QObject> m_videoOutput;
    ViewingSessionController *m_controller = nullptr;
    WorkstationStore *m_reader = nullptr;
    std::unique_ptr<MonitorHub> m_hub;
    bool m_environmentSet = false;

    SessionDriver m_session;
    bool m_restoring = false;
    bool m_stopped = false;
    bool m_soundBlocked = false;

    QString m_qualityMode = QStringLiteral("Balanced");
    std::optional<AppliedQuality> m_applied;
    QString m_qualityError;

    QList<workstations::DisplayInfo> m_displays;
    QString m_sourceResolution;
    QString m_selectedDisplay;

    QTimer m_workstationPoll;
    QTimer m_durationTick;
    QElapsedTimer m_opened;
    qint64 m_elapsedOffset = 0;
};

} // namespace korvane::live
