/*
 * Drives one muted tile stream for a workstation. setActive(true) requests a ticket and opens the
 * session; setActive(false) tears it down and stops the server session with a reason. Each start
 * makes a fresh Attempt shared with its run coroutine; tearDown marks it torn down, so a ticket
 * that arrives later is stopped on the server instead of opened. While connected, the capture
 * state is polled from the store into the sampler, and the session's reconnect request triggers
 * restart with the AutoReconnect reason.
 */
#include "console/live/tilestreamdriver.h"

#include "console/live/logging.h"

namespace korvane::live {

TileStreamDriver::TileStreamDriver(QObject *parent) : QObject(parent)
{
    m_capturePoll.setInterval(10000);
    connect(&m_capturePoll, &QTimer::timeout, this, [this] { pollCapture(); });
    connect(&m_session, &SessionDriver::statsChanged, this, &TileStreamDriver::statsChanged);
    connect(&m_session, &SessionDriver::bannerChanged, this, &TileStreamDriver::bannerChanged);
    connect(&m_session, &SessionDriver::stateChanged, this, &TileStreamDriver::onStateChanged);
    connect(&m_session, &SessionDriver::reconnectWanted, this, &TileStreamDriver::restart);
    // Tiles always play muted.
    connect(&m_session, &SessionDriver::streamArrived, this,
            [](rtc::MediaStream *stream) { stream->setAudioMuted(true); });
    connect(&m_session, &SessionDriver::sessionEnded, this, [this] {
        m_sessionId.clear();
        Q_EMIT sessionEnded();
    });
}

TileStreamDriver::~TileStreamDriver()
{
    m_active = false;
    tearDown();
}

void TileStreamDriver::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    // An environment set by tests is kept; otherwise the hub is built from the first non-null api.
    if (!m_environmentSet && api) {
        m_hub = std::make_unique<MonitorHub>(api);
        MediaEnvironment environment = MediaEnvironment::forHub(m_hub.get());
        // A tile plays muted: its sound goes nowhere, and no tile holds an output device of its own.
        environment.audioOutput = QStringLiteral("fakesink sync=false async=false");
        m_session.setEnvironment(std::move(environment));
    }
    Q_EMIT apiChanged();
}

void TileStreamDriver::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
}

void TileStreamDriver::setVmId(const QString &vmId)
{
    if (m_vmId == vmId)
        return;
    m_vmId = vmId;
    Q_EMIT vmIdChanged();
}

void TileStreamDriver::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (active) {
        start();
    } else {
        tearDown();
        // The next activation starts with fresh recovery state.
        m_session.sampler().resetRecovery();
    }
}

void TileStreamDriver::setVideoOutput(QObject *output)
{
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    setVideoSink(output ? output->property("videoSink").value<QVideoSink *>() : nullptr);
    Q_EMIT videoSinkChanged();
}

void TileStreamDriver::setVideoSink(QVideoSink *sink)
{
    if (m_session.videoSink() == sink)
        return;
    m_session.setVideoSink(sink);
    Q_EMIT videoSinkChanged();
}

QVariantMap TileStreamDriver::appliedQualityVariant() const
{
    return m_applied ? m_applied->toVariant() : QVariantMap();
}

void TileStreamDriver::onStateChanged()
{
    const QString state = m_session.state();
    if (state == QLatin1String("connected")) {
        // Polled once on connecting and then every interval; an interval of zero or less gives
        // only the first poll.
        pollCapture();
        if (m_capturePoll.interval() > 0)
            m_capturePoll.start();
    } else {
        m_capturePoll.stop();
    }
    // A failed session has been stopped by the failure path; a tear-down must not stop it again.
    if (state == QLatin1String("failed"))
        m_sessionId.clear();
    Q_EMIT mediaStateChanged();
}

void TileStreamDriver::start()
{
    if (!m_api || m_vmId.isEmpty())
        return;
    // The attempt is shared with run, so it outlives this driver while the ticket request is in
    // flight.
    m_attempt = std::make_shared<Attempt>();
    // A new session starts from what the store says; the last session's readings are not fresh
    // evidence for this one.
    StreamSampler &sampler = m_session.sampler();
    sampler.setCaptureReading(std::nullopt);
    sampler.setAssumedCaptureState(std::nullopt);
    if (m_store) {
        // A store record supplies the capture state assumed until a fresh poll arrives.
        if (const auto record = m_store->recordById(m_vmId))
            sampler.setAssumedCaptureState(record->captureState);
    }
    m_session.awaitTicket();
    run(m_attempt);
}

QCoro::Task<> TileStreamDriver::run(std::shared_ptr<Attempt> attempt)
{
    QPointer<TileStreamDriver> self(this);
    QPointer<ApiClient> api = m_api;
    const QString vmId = m_vmId;
    // The api and vm id were copied before waiting, so changes made meanwhile do not affect this
    // request or the stop below.
    const CallResult<StreamTicket> ticket = co_await requestStreamTicket(api, vmId, std::nullopt, std::nullopt);
    // Checked before self: the destructor's tear-down marks the attempt, and the late ticket is
    // still stopped through the copied api.
    if (attempt->tornDown) {
        // Torn down while the ticket was on its way: that new session is stopped at once.
        if (ticket.ok())
            co_await stopViewingSession(api, ticket.value->viewingSessionId, attempt->reasonAtTearDown);
        co_return;
    }
    if (!self)
        co_return;
    if (!ticket.ok()) {
        qCInfo(lcLive) << "viewing" << vmId << "was refused:" << ticket.error;
        // A refused ticket puts the session into its failed state without opening anything.
        m_session.fail();
        co_return;
    }
    m_sessionId = ticket.value->viewingSessionId;
    m_applied = ticket.value->appliedQuality;
    Q_EMIT appliedQualityChanged();
    // Tiles open without sound; a failure stops exactly this session with StreamFailed.
    m_session.open(*ticket.value, false, {}, stopOnServer(api, m_sessionId, stopreason::StreamFailed));
}

void TileStreamDriver::tearDown()
{
    if (m_attempt) {
        m_attempt->tornDown = true;
        // A ticket that arrives later is stopped with the reason that applied at this tear-down.
        m_attempt->reasonAtTearDown = m_pendingReason;
    }
    m_attempt.reset();
    m_capturePoll.stop();
    if (m_applied) {
        m_applied.reset();
        Q_EMIT appliedQualityChanged();
    }
    // The pending reason is used once and reset to TileClosed. For example, restart sets
    // AutoReconnect, this tear-down uses it, and a later setActive(false) sends TileClosed.
    const QString reason = std::exchange(m_pendingReason, stopreason::TileClosed);
    const QString sessionId = std::exchange(m_sessionId, QString());
    // With no session id (none yet, or cleared after a failure or an ended session) no server stop
    // is sent.
    m_session.tearDown(sessionId.isEmpty() ? ServerStop() : stopOnServer(m_api, sessionId, reason));
}

void TileStreamDriver::restart()
{
    if (!m_active)
        return;
    // Restart only while active; this reason is used by the tear-down just below.
    m_pendingReason = stopreason::AutoReconnect;
    ++m_restarts;
    tearDown();
    start();
}

QCoro::Task<> TileStreamDriver::pollCapture()
{
    if (!m_store)
        co_return;
    QPointer<TileStreamDriver> self(this);
    const qint64 startedAt = m_session.sampler().now();
    const Outcome<WorkstationDetail> detail = co_await m_store->fetchWorkstation(m_vmId);
    // A reading that arrives after the session left the connected state is dropped.
    if (!self || !detail.ok() || !m_session.connected())
        co_return;
    m_session.sampler().setCaptureReading(CaptureReading{detail.value->record.captureState, startedAt});
    Q_EMIT bannerChanged();
}

} // namespace korvane::live
