#include "console/live/streamwindowmodel.h"

#include "console/live/logging.h"
#include "console/media-rtc/peerconnection.h"

#include <QCoreApplication>

namespace korvane::live {

StreamWindowModel::StreamWindowModel(QObject *parent)
    : QObject(parent), m_controller(new ViewingSessionController(nullptr, QString(), this))
{
    m_opened.start();
    m_workstationPoll.setInterval(10000);
    connect(&m_workstationPoll, &QTimer::timeout, this, [this] { readWorkstation(); });
    m_durationTick.setInterval(1000);
    connect(&m_durationTick, &QTimer::timeout, this, &StreamWindowModel::durationChanged);
    connect(m_controller, &ViewingSessionController::authorized, this, &StreamWindowModel::onAuthorized);
    connect(m_controller, &ViewingSessionController::stateChanged, this, [this] {
        if (m_controller->state() != QLatin1String("authorized"))
            tearDownMedia();
        Q_EMIT ticketChanged();
    });
    connect(&m_sampler, &StreamSampler::statsChanged, this, &StreamWindowModel::statsChanged);
    connect(&m_sampler, &StreamSampler::bannerChanged, this, &StreamWindowModel::bannerChanged);
    connect(&m_sampler, &StreamSampler::actionRequested, this, &StreamWindowModel::onAction);
    if (QCoreApplication::instance()) {
        // Quitting the program is a way out too: the stop must leave before the process does.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            unload();
            flushKeepAliveStops();
        });
    }
}

StreamWindowModel::~StreamWindowModel()
{
    unload();
    tearDownMedia();
}

void StreamWindowModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    m_controller->setApi(api);
    delete m_reader;
    m_reader = api ? new WorkstationStore(api, nullptr, this) : nullptr;
    if (!m_environmentSet && api) {
        m_hub = std::make_unique<MonitorHub>(api);
        m_environment = MediaEnvironment::forHub(m_hub.get());
    }
    Q_EMIT configChanged();
}

void StreamWindowModel::setVmId(const QString &vmId)
{
    if (m_vmId == vmId)
        return;
    m_vmId = vmId;
    m_controller->setVmId(vmId);
    Q_EMIT configChanged();
}

void StreamWindowModel::setVideoOutput(QObject *output)
{
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    setVideoSink(output ? output->property("videoSink").value<QVideoSink *>() : nullptr);
    Q_EMIT configChanged();
}

void StreamWindowModel::setVideoSink(QVideoSink *sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    if (m_stream)
        m_stream->setVideoSink(sink);
    Q_EMIT configChanged();
}

bool StreamWindowModel::audioPermitted() const
{
    const auto &ticket = m_controller->ticket();
    return m_controller->state() == QLatin1String("authorized") && ticket && ticket->audioPermitted;
}

bool StreamWindowModel::remoteControlPermitted() const
{
    const auto &ticket = m_controller->ticket();
    return m_controller->state() == QLatin1String("authorized") && ticket && ticket->remoteControlPermitted;
}

QString StreamWindowModel::qualityLabel() const
{
    if (!m_applied)
        return m_qualityMode;
    const QString size = m_applied->maxWidth == 0
                             ? QStringLiteral("source")
                             : QStringLiteral("%1x%2").arg(m_applied->maxWidth).arg(m_applied->maxHeight);
    return QStringLiteral("%1 · %2 @ %3fps").arg(m_qualityMode, size).arg(m_applied->targetFps);
}

QVariantList StreamWindowModel::displaysVariant() const
{
    QVariantList list;
    for (const auto &display : m_displays) {
        list.append(QVariantMap{
            {QStringLiteral("id"), display.id},
            {QStringLiteral("displayIndex"), display.displayIndex},
            {QStringLiteral("friendlyName"), display.friendlyName},
            {QStringLiteral("label"),
             QStringLiteral("%1 (%2×%3)").arg(display.friendlyName).arg(display.width).arg(display.height)},
            {QStringLiteral("selected"), display.id == m_selectedDisplay},
        });
    }
    return list;
}

QString StreamWindowModel::displayLabel() const
{
    for (const auto &display : m_displays) {
        if (display.id == m_selectedDisplay)
            return display.friendlyName;
    }
    return tr("All Displays");
}

QString StreamWindowModel::sourceResolution() const
{
    return sourceResolutionText(m_sourceResolution, m_displays, m_selectedDisplay);
}

QString StreamWindowModel::banner() const
{
    if (m_mediaState != QLatin1String("connected"))
        return QString();
    return streamBanner(m_sampler.captureState(), m_sampler.banner());
}

QString StreamWindowModel::duration() const
{
    const qint64 seconds = qMax<qint64>(0, m_opened.elapsed() / 1000 + m_elapsedOffset);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void StreamWindowModel::setMediaState(const QString &state)
{
    if (m_mediaState == state)
        return;
    m_mediaState = state;
    Q_EMIT mediaStateChanged();
    Q_EMIT bannerChanged();
}

void StreamWindowModel::setStopped(bool stopped)
{
    if (m_stopped == stopped)
        return;
    m_stopped = stopped;
    Q_EMIT stoppedChanged();
}

void StreamWindowModel::start()
{
    if (m_vmId.isEmpty() || !m_api)
        return;
    // Made while the ticket is on its way.
    rtc::prepareMediaInBackground();
    m_controller->requestTicket(std::nullopt, std::nullopt);
    readWorkstation();
    if (m_workstationPoll.interval() > 0)
        m_workstationPoll.start();
    m_durationTick.start();
}

void StreamWindowModel::onAuthorized()
{
    tearDownMedia();
    const StreamTicket ticket = *m_controller->ticket();
    setStopped(false);
    m_applied = ticket.appliedQuality;
    if (m_applied)
        m_qualityMode = m_applied->profile;
    Q_EMIT qualityChanged();
    Q_EMIT ticketChanged();
    openMedia(ticket, ++m_mediaGeneration);
}

QCoro::Task<> StreamWindowModel::openMedia(StreamTicket ticket, quint64 generation)
{
    QPointer<StreamWindowModel> self(this);
    m_mediaFailed = false;
    setMediaState(QStringLiteral("connecting"));
    const QString sessionId = ticket.viewingSessionId;
    const auto current = [self, generation] { return self && self->m_mediaGeneration == generation; };
    MediaCallbacks callbacks;
    callbacks.onStream = [self, current](rtc::MediaStream *stream) {
        if (current())
            self->onStream(stream);
    };
    const auto lost = [self, current, sessionId] {
        if (current())
            self->failMedia(sessionId);
    };
    callbacks.onConnectionLost = lost;
    callbacks.onReconnectFailed = [lost](const QString &) { lost(); };
    callbacks.onSessionEnded = [self, current] {
        if (!current())
            return;
        self->setStopped(true);
        self->m_sampler.stop();
        self->setMediaState(QStringLiteral("idle"));
    };
    const std::function<bool()> gaveUp = [current] { return !current(); };
    MediaOpenResult opened =
        co_await openMediaConnection(ticket, callbacks, gaveUp, ticket.audioPermitted, m_environment);
    if (!current() || opened.abandoned)
        co_return;
    if (!opened.connection) {
        qCInfo(lcLive) << "stream window media failed to open:" << opened.error;
        failMedia(sessionId);
        co_return;
    }
    if (m_mediaFailed) {
        opened.connection->close();
        opened.connection->stopSignalling();
        co_return;
    }
    m_connection = std::move(opened.connection);
    if (m_mediaState == QLatin1String("connected") && !m_sampler.running())
        m_sampler.start(m_connection->peer());
    Q_EMIT mediaStateChanged();
}

void StreamWindowModel::onStream(rtc::MediaStream *stream)
{
    m_stream = stream;
    if (m_sink)
        stream->setVideoSink(m_sink);
    const bool withSound = audioPermitted();
    stream->setAudioMuted(!withSound);
    const bool blocked = withSound && stream->audioPlaybackBlocked();
    if (blocked)
        stream->setAudioMuted(true);
    if (blocked != m_soundBlocked) {
        m_soundBlocked = blocked;
        Q_EMIT soundChanged();
    }
    if (m_mediaState != QLatin1String("connected")) {
        setMediaState(QStringLiteral("connected"));
        if (m_connection)
            m_sampler.start(m_connection->peer());
    }
    if (m_restoring) {
        m_restoring = false;
        m_controller->logEvent(QStringLiteral("ConnectionRestored"));
    }
}

void StreamWindowModel::failMedia(const QString &sessionId)
{
    if (m_mediaFailed)
        return;
    m_mediaFailed = true;
    m_sampler.stop();
    setMediaState(QStringLiteral("failed"));
    std::shared_ptr<MediaConnection> connection(m_connection.release());
    if (connection)
        connection->close();
    if (m_controller->sessionId() == sessionId) {
        QPointer<ViewingSessionController> controller(m_controller);
        [](QPointer<ViewingSessionController> controller, std::shared_ptr<MediaConnection> connection) -> QCoro::Task<> {
            if (controller)
                co_await controller->stop(stopreason::StreamFailed);
            if (connection)
                connection->stopSignalling();
        }(controller, connection);
    } else if (connection) {
        connection->stopSignalling();
    }
}

void StreamWindowModel::tearDownMedia()
{
    ++m_mediaGeneration;
    m_sampler.stop();
    m_stream = nullptr;
    if (m_connection) {
        m_connection->close();
        m_connection->stopSignalling();
        m_connection->stopTalk();
        m_connection.reset();
    }
    setMediaState(QStringLiteral("idle"));
}

void StreamWindowModel::requestNewTicket()
{
    m_controller->requestTicket(m_selectedDisplay.isEmpty() ? std::nullopt : std::optional(m_selectedDisplay),
                                m_qualityMode);
}

void StreamWindowModel::reconnect()
{
    m_controller->logEvent(QStringLiteral("ConnectionLost"),
                           QJsonObject{{QStringLiteral("reason"), QStringLiteral("manual reconnect")}});
    m_restoring = true;
    m_sampler.resetRecovery();
    requestNewTicket();
}

void StreamWindowModel::retry()
{
    m_sampler.resetRecovery();
    requestNewTicket();
}

void StreamWindowModel::onAction(RecoveryAction action)
{
    switch (action) {
    case RecoveryAction::RequestRecovery:
        if (m_connection && m_connection->signalling())
            m_connection->signalling()->requestStreamRecovery();
        break;
    case RecoveryAction::Reconnect:
        m_controller->logEvent(QStringLiteral("ConnectionLost"),
                               QJsonObject{{QStringLiteral("reason"), QStringLiteral("auto: frozen feed")}});
        m_restoring = true;
        requestNewTicket();
        break;
    case RecoveryAction::GiveUp:
    case RecoveryAction::None:
        break;
    }
}

void StreamWindowModel::chooseDisplay(const QString &displayId)
{
    const workstations::DisplayInfo *chosen = nullptr;
    for (const auto &display : m_displays) {
        if (display.id == displayId)
            chosen = &display;
    }
    if (!chosen)
        return;
    const QJsonObject metadata{{QStringLiteral("displayId"), chosen->id},
                               {QStringLiteral("displayIndex"), chosen->displayIndex},
                               {QStringLiteral("friendlyName"), chosen->friendlyName}};
    m_selectedDisplay = displayId;
    Q_EMIT displaysChanged();
    // Logged against the session that was showing when the choice was made.
    m_controller->logEvent(QStringLiteral("DisplayChanged"), metadata);
    requestNewTicket();
}

void StreamWindowModel::changeQuality(const QString &mode)
{
    if (m_controller->sessionId().isEmpty()) {
        m_qualityError = tr("Not streaming yet.");
        Q_EMIT qualityChanged();
        return;
    }
    runQualityChange(m_controller->sessionId(), mode);
}

QCoro::Task<> StreamWindowModel::runQualityChange(QString sessionId, QString mode)
{
    QPointer<StreamWindowModel> self(this);
    const CallResult<AppliedQuality> result = co_await changeStreamQuality(m_api, sessionId, mode);
    if (!self)
        co_return;
    if (!result.ok()) {
        m_qualityError = result.error;
    } else {
        m_applied = result.value;
        m_qualityMode = result.value->profile;
        m_qualityError.clear();
    }
    Q_EMIT qualityChanged();
}

void StreamWindowModel::noteFullScreen(bool entered)
{
    m_controller->logEvent(entered ? QStringLiteral("FullScreenEntered") : QStringLiteral("FullScreenExited"));
}

void StreamWindowModel::unmute()
{
    if (!m_stream)
        return;
    m_stream->setAudioMuted(false);
    const bool blocked = m_stream->audioPlaybackBlocked();
    if (blocked)
        m_stream->setAudioMuted(true);
    if (blocked != m_soundBlocked) {
        m_soundBlocked = blocked;
        Q_EMIT soundChanged();
    }
}

void StreamWindowModel::exitStream()
{
    setStopped(true);
    m_controller->stop(stopreason::Explicit);
}

void StreamWindowModel::unload()
{
    if (m_stopped)
        return;
    setStopped(true);
    m_controller->stopOnUnload(stopreason::Closed);
}

QCoro::Task<> StreamWindowModel::readWorkstation()
{
    if (!m_reader)
        co_return;
    QPointer<StreamWindowModel> self(this);
    const qint64 startedAt = m_sampler.now();
    const Outcome<WorkstationDetail> detail = co_await m_reader->fetchWorkstation(m_vmId);
    if (!self || !detail.ok())
        co_return; // the last reading stays
    m_displays = detail.value->record.displays;
    m_sourceResolution = detail.value->sourceResolution;
    m_sampler.setCaptureReading(CaptureReading{detail.value->record.captureState, startedAt});
    Q_EMIT displaysChanged();
    Q_EMIT bannerChanged();
}

} // namespace korvane::live
