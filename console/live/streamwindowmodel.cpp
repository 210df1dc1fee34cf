/*
 * Runs the stream window for one workstation. start asks the controller for a ticket and starts
 * the workstation poll and duration timer; when the controller reports authorized, onAuthorized
 * tears down any earlier media and opens the new ticket through the session driver, whose signals
 * are relayed as this model's properties. Reconnect, retry, display and quality choices all end in
 * a new ticket request. Every way out (exit, session end, unload, program quit) goes through
 * m_stopped, so the server stop is sent once.
 */
#include "console/live/streamwindowmodel.h"

#include "console/live/logging.h"
#include "console/media-rtc/peerconnection.h"

#include <QCoreApplication>

namespace korvane::live {

StreamWindowModel::StreamWindowModel(QObject *parent)
    : QObject(parent), m_controller(new ViewingSessionController(nullptr, QString(), this))
{
    // The duration counts from construction, not from the first connected frame.
    m_opened.start();
    m_workstationPoll.setInterval(10000);
    connect(&m_workstationPoll, &QTimer::timeout, this, [this] { readWorkstation(); });
    m_durationTick.setInterval(1000);
    connect(&m_durationTick, &QTimer::timeout, this, &StreamWindowModel::durationChanged);
    connect(m_controller, &ViewingSessionController::authorized, this, &StreamWindowModel::onAuthorized);
    connect(m_controller, &ViewingSessionController::stateChanged, this, [this] {
        // Any state other than authorized, such as a stopped or denied session, drops the media
        // still playing.
        if (m_controller->state() != QLatin1String("authorized"))
            tearDownMedia();
        Q_EMIT ticketChanged();
    });
    connect(&m_session, &SessionDriver::statsChanged, this, &StreamWindowModel::statsChanged);
    connect(&m_session, &SessionDriver::bannerChanged, this, &StreamWindowModel::bannerChanged);
    connect(&m_session, &SessionDriver::stateChanged, this, &StreamWindowModel::mediaStateChanged);
    // The talk controller exists once the connection is held.
    connect(&m_session, &SessionDriver::connectionReady, this, &StreamWindowModel::mediaStateChanged);
    connect(&m_session, &SessionDriver::streamArrived, this, &StreamWindowModel::onStream);
    connect(&m_session, &SessionDriver::sessionEnded, this, [this] { setStopped(true); });
    connect(&m_session, &SessionDriver::reconnectWanted, this, &StreamWindowModel::autoReconnect);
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
    // unload sends the keep-alive stop unless a stop was already sent; media is torn down
    // afterwards.
    unload();
    tearDownMedia();
}

void StreamWindowModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    m_controller->setApi(api);
    // The workstation store is rebuilt for each new api.
    delete m_reader;
    m_reader = api ? new WorkstationStore(api, nullptr, this) : nullptr;
    // A test-supplied environment is kept; otherwise the monitor hub is built from the first
    // non-null api.
    if (!m_environmentSet && api) {
        m_hub = std::make_unique<MonitorHub>(api);
        m_session.setEnvironment(MediaEnvironment::forHub(m_hub.get()));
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
    // The sink is read from the output's "videoSink" property; an output without one yields a null
    // sink.
    setVideoSink(output ? output->property("videoSink").value<QVideoSink *>() : nullptr);
    Q_EMIT configChanged();
}

void StreamWindowModel::setVideoSink(QVideoSink *sink)
{
    if (m_session.videoSink() == sink)
        return;
    m_session.setVideoSink(sink);
    Q_EMIT configChanged();
}

bool StreamWindowModel::audioPermitted() const
{
    const auto &ticket = m_controller->ticket();
    // Permissions count only while authorized, so a stale ticket grants nothing.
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
    // With maxWidth 0 the size reads "source"; for example Balanced at 1920 by 1080 and 30 fps
    // gives "Balanced · 1920x1080 @ 30fps".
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
    // No display matched the selection, including an empty selection.
    return tr("All Displays");
}

QString StreamWindowModel::sourceResolution() const
{
    return sourceResolutionText(m_sourceResolution, m_displays, m_selectedDisplay);
}

QString StreamWindowModel::duration() const
{
    // Clamped at zero because a test offset can be negative. For example 125000 ms elapsed with
    // offset 0 gives 125 s, shown as "02:05"; the field width is a minimum, so 6000 s shows
    // "100:00".
    const qint64 seconds = qMax<qint64>(0, m_opened.elapsed() / 1000 + m_elapsedOffset);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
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
    // Needs both a vm id and an api; otherwise nothing starts.
    if (m_vmId.isEmpty() || !m_api)
        return;
    // Made while the ticket is on its way.
    rtc::prepareMediaInBackground();
    // The first ticket chooses neither a display nor a quality.
    m_controller->requestTicket(std::nullopt, std::nullopt);
    readWorkstation();
    // A poll interval of zero or less leaves only this single reading.
    if (m_workstationPoll.interval() > 0)
        m_workstationPoll.start();
    m_durationTick.start();
}

void StreamWindowModel::onAuthorized()
{
    tearDownMedia();
    // Copied, so the ticket stays valid even if the controller replaces its own later in this
    // call.
    const StreamTicket ticket = *m_controller->ticket();
    setStopped(false);
    m_applied = ticket.appliedQuality;
    // Without an applied quality the chosen mode stays as it was.
    if (m_applied)
        m_qualityMode = m_applied->profile;
    Q_EMIT qualityChanged();
    Q_EMIT ticketChanged();
    // Held weakly so the failure stop does nothing with a controller that has been deleted.
    QPointer<ViewingSessionController> controller(m_controller);
    const QString sessionId = ticket.viewingSessionId;
    // A failure stops this session only while it is still the controller's: a replaced ticket's
    // session is left to the server.
    ServerStop failureStop = [controller, sessionId]() -> QCoro::Task<> {
        if (controller && controller->sessionId() == sessionId)
            return controller->stop(stopreason::StreamFailed);
        return stopOnServer(nullptr, QString(), QString())();
    };
    // Sound follows the ticket's permission.
    m_session.open(ticket, ticket.audioPermitted, {}, std::move(failureStop));
}

void StreamWindowModel::onStream(rtc::MediaStream *stream)
{
    // Without permission the stream plays muted.
    const bool withSound = audioPermitted();
    stream->setAudioMuted(!withSound);
    // If playback is blocked even though sound is permitted, the stream is muted and soundBlocked
    // lets the view offer unmute.
    const bool blocked = withSound && stream->audioPlaybackBlocked();
    if (blocked)
        stream->setAudioMuted(true);
    setSoundBlocked(blocked);
    // Set by reconnect and autoReconnect: the first stream after either logs ConnectionRestored
    // once.
    if (m_restoring) {
        m_restoring = false;
        m_controller->logEvent(QStringLiteral("ConnectionRestored"));
    }
}

void StreamWindowModel::setSoundBlocked(bool blocked)
{
    if (blocked == m_soundBlocked)
        return;
    m_soundBlocked = blocked;
    Q_EMIT soundChanged();
}

void StreamWindowModel::tearDownMedia()
{
    // A replaced ticket's session is left to the server: its signalling channel just closes.
    m_session.tearDown();
}

void StreamWindowModel::requestNewTicket()
{
    // An empty selection asks for no particular display; the current quality mode is always sent.
    m_controller->requestTicket(m_selectedDisplay.isEmpty() ? std::nullopt : std::optional(m_selectedDisplay),
                                m_qualityMode);
}

void StreamWindowModel::reconnect()
{
    m_controller->logEvent(QStringLiteral("ConnectionLost"),
                           QJsonObject{{QStringLiteral("reason"), QStringLiteral("manual reconnect")}});
    m_restoring = true;
    // A manual reconnect starts recovery afresh, whereas autoReconnect leaves the sampler's
    // recovery state as the policy left it.
    m_session.sampler().resetRecovery();
    requestNewTicket();
}

void StreamWindowModel::retry()
{
    m_session.sampler().resetRecovery();
    requestNewTicket();
}

void StreamWindowModel::autoReconnect()
{
    m_controller->logEvent(QStringLiteral("ConnectionLost"),
                           QJsonObject{{QStringLiteral("reason"), QStringLiteral("auto: frozen feed")}});
    m_restoring = true;
    requestNewTicket();
}

void StreamWindowModel::chooseDisplay(const QString &displayId)
{
    const workstations::DisplayInfo *chosen = nullptr;
    for (const auto &display : m_displays) {
        // With duplicate ids the last match wins.
        if (display.id == displayId)
            chosen = &display;
    }
    // An id not among the workstation's displays is ignored.
    if (!chosen)
        return;
    // Built from the chosen entry before the selection changes.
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
    // Without a session id there is nothing to change; the error is published instead.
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
    // The window may be gone by the time the server answers.
    if (!self)
        co_return;
    if (!result.ok()) {
        // On failure the applied quality and mode stay as they were; only the error shows.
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
    rtc::MediaStream *stream = m_session.stream();
    if (!stream)
        return;
    // Playback restarts on an output opened now: one that has become available since makes it sound.
    const bool playing = stream->retryAudioPlayback();
    // If playback still fails the stream stays muted and the blocked flag stays set.
    stream->setAudioMuted(!playing);
    setSoundBlocked(!playing);
}

void StreamWindowModel::exitStream()
{
    // Marking stopped first makes a later unload, on window close or quit, send nothing more.
    setStopped(true);
    m_controller->stop(stopreason::Explicit);
}

void StreamWindowModel::unload()
{
    // Only the first way out sends a stop.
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
    // The reading is stamped with the time the request started, not when it returned.
    const qint64 startedAt = m_session.sampler().now();
    const Outcome<WorkstationDetail> detail = co_await m_reader->fetchWorkstation(m_vmId);
    if (!self || !detail.ok())
        co_return; // the last reading stays
    m_displays = detail.value->record.displays;
    m_sourceResolution = detail.value->sourceResolution;
    m_session.sampler().setCaptureReading(CaptureReading{detail.value->record.captureState, startedAt});
    Q_EMIT displaysChanged();
    // The banner is re-read along with the displays after each new capture reading.
    Q_EMIT bannerChanged();
}

} // namespace korvane::live
