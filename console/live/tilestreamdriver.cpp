#include "console/live/tilestreamdriver.h"

#include "console/live/logging.h"

namespace korvane::live {

TileStreamDriver::TileStreamDriver(QObject *parent) : QObject(parent)
{
    m_capturePoll.setInterval(10000);
    connect(&m_capturePoll, &QTimer::timeout, this, [this] { pollCapture(); });
    connect(&m_sampler, &StreamSampler::statsChanged, this, &TileStreamDriver::statsChanged);
    connect(&m_sampler, &StreamSampler::bannerChanged, this, &TileStreamDriver::bannerChanged);
    connect(&m_sampler, &StreamSampler::actionRequested, this, &TileStreamDriver::onAction);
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
    if (!m_environmentSet && api) {
        m_hub = std::make_unique<MonitorHub>(api);
        m_environment = MediaEnvironment::forHub(m_hub.get());
        // A tile plays muted: its sound goes nowhere, and no tile holds an output device of its own.
        m_environment.audioOutput = QStringLiteral("fakesink sync=false async=false");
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
        m_sampler.resetRecovery();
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
    if (m_sink == sink)
        return;
    m_sink = sink;
    if (m_stream)
        m_stream->setVideoSink(sink);
    Q_EMIT videoSinkChanged();
}

QString TileStreamDriver::banner() const
{
    if (m_mediaState != QLatin1String("connected"))
        return QString();
    return streamBanner(m_sampler.captureState(), m_sampler.banner());
}

QVariantMap TileStreamDriver::appliedQualityVariant() const
{
    return m_applied ? m_applied->toVariant() : QVariantMap();
}

void TileStreamDriver::setMediaState(const QString &state)
{
    if (m_mediaState == state)
        return;
    m_mediaState = state;
    Q_EMIT mediaStateChanged();
    Q_EMIT bannerChanged();
}

void TileStreamDriver::start()
{
    if (!m_api || m_vmId.isEmpty())
        return;
    m_failed = false;
    m_attempt = std::make_shared<Attempt>();
    // A new session starts from what the store says; the last session's readings are not fresh
    // evidence for this one.
    m_sampler.setCaptureReading(std::nullopt);
    m_sampler.setAssumedCaptureState(std::nullopt);
    if (m_store) {
        if (const auto record = m_store->recordById(m_vmId))
            m_sampler.setAssumedCaptureState(record->captureState);
    }
    setMediaState(QStringLiteral("connecting"));
    run(m_attempt);
}

QCoro::Task<> TileStreamDriver::run(std::shared_ptr<Attempt> attempt)
{
    QPointer<TileStreamDriver> self(this);
    QPointer<ApiClient> api = m_api;
    const QString vmId = m_vmId;
    const CallResult<StreamTicket> ticket = co_await requestStreamTicket(api, vmId, std::nullopt, std::nullopt);
    if (attempt->tornDown) {
        // Torn down while the ticket was on its way: that new session is stopped at once.
        if (ticket.ok())
            co_await stopViewingSession(api, ticket.value->viewingSessionId, attempt->reasonAtTearDown);
        co_return;
    }
    if (!self)
        co_return;
    if (!ticket.ok()) {
        fail();
        co_return;
    }
    m_sessionId = ticket.value->viewingSessionId;
    m_applied = ticket.value->appliedQuality;
    Q_EMIT appliedQualityChanged();

    MediaCallbacks callbacks;
    callbacks.onStream = [self, attempt](rtc::MediaStream *stream) {
        if (self && !attempt->tornDown)
            self->onStream(stream);
    };
    const auto lost = [self, attempt] {
        if (self && !attempt->tornDown)
            self->fail();
    };
    callbacks.onConnectionLost = lost;
    callbacks.onReconnectFailed = [lost](const QString &) { lost(); };
    callbacks.onSessionEnded = [self, attempt] {
        if (!self || attempt->tornDown)
            return;
        self->m_sessionId.clear();
        self->m_sampler.stop();
        self->m_capturePoll.stop();
        self->setMediaState(QStringLiteral("idle"));
        Q_EMIT self->sessionEnded();
    };
    // Built beforehand: g++ 12 destroys a lambda temporary inside a co_await expression twice.
    const std::function<bool()> gaveUp = [attempt] { return attempt->tornDown; };
    MediaOpenResult opened = co_await openMediaConnection(*ticket.value, callbacks, gaveUp, false, m_environment);
    if (opened.abandoned || attempt->tornDown || !self) {
        if (opened.connection) {
            opened.connection->close();
            opened.connection->stopSignalling();
        }
        co_return;
    }
    if (!opened.connection) {
        qCInfo(lcLive) << "viewing" << vmId << "failed to start:" << opened.error;
        fail();
        co_return;
    }
    m_connection = std::move(opened.connection);
    if (m_failed) {
        // Lost before the open finished: the failure path has already stopped the session.
        m_connection->close();
        m_connection->stopSignalling();
        m_connection.reset();
        co_return;
    }
    if (m_mediaState == QLatin1String("connected") && !m_sampler.running())
        m_sampler.start(m_connection->peer());
}

void TileStreamDriver::onStream(rtc::MediaStream *stream)
{
    m_stream = stream;
    // Tiles always play muted.
    stream->setAudioMuted(true);
    if (m_sink)
        stream->setVideoSink(m_sink);
    if (m_mediaState == QLatin1String("connected"))
        return;
    setMediaState(QStringLiteral("connected"));
    // The picture can arrive before the open has handed the connection over; sampling then starts
    // when it does.
    if (m_connection)
        m_sampler.start(m_connection->peer());
    pollCapture();
    if (m_capturePoll.interval() > 0)
        m_capturePoll.start();
}

void TileStreamDriver::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    m_sampler.stop();
    m_capturePoll.stop();
    setMediaState(QStringLiteral("failed"));
    if (m_connection)
        m_connection->close();
    const QString sessionId = std::exchange(m_sessionId, QString());
    stopThenClose(m_api, sessionId, stopreason::StreamFailed, std::move(m_connection));
}

void TileStreamDriver::tearDown()
{
    if (m_attempt) {
        m_attempt->tornDown = true;
        m_attempt->reasonAtTearDown = m_pendingReason;
    }
    m_attempt.reset();
    m_sampler.stop();
    m_capturePoll.stop();
    m_stream = nullptr;
    if (m_connection)
        m_connection->close();
    if (m_applied) {
        m_applied.reset();
        Q_EMIT appliedQualityChanged();
    }
    const QString reason = std::exchange(m_pendingReason, stopreason::TileClosed);
    const QString sessionId = std::exchange(m_sessionId, QString());
    stopThenClose(m_api, sessionId, reason, std::move(m_connection));
    setMediaState(QStringLiteral("idle"));
}

QCoro::Task<> TileStreamDriver::stopThenClose(QPointer<ApiClient> api, QString sessionId, QString reason,
                                              std::unique_ptr<MediaConnection> connection)
{
    if (!sessionId.isEmpty())
        co_await stopViewingSession(api, sessionId, reason);
    // The signalling channel closes only after the stop has been answered.
    if (connection) {
        connection->stopSignalling();
        connection.reset();
    }
}

void TileStreamDriver::restart()
{
    if (!m_active)
        return;
    m_pendingReason = stopreason::AutoReconnect;
    ++m_restarts;
    tearDown();
    start();
}

void TileStreamDriver::onAction(RecoveryAction action)
{
    switch (action) {
    case RecoveryAction::RequestRecovery:
        if (m_connection && m_connection->signalling())
            m_connection->signalling()->requestStreamRecovery();
        break;
    case RecoveryAction::Reconnect:
        restart();
        break;
    case RecoveryAction::GiveUp:
    case RecoveryAction::None:
        break;
    }
}

QCoro::Task<> TileStreamDriver::pollCapture()
{
    if (!m_store)
        co_return;
    QPointer<TileStreamDriver> self(this);
    const qint64 startedAt = m_sampler.now();
    const Outcome<WorkstationDetail> detail = co_await m_store->fetchWorkstation(m_vmId);
    if (!self || !detail.ok() || m_mediaState != QLatin1String("connected"))
        co_return;
    m_sampler.setCaptureReading(CaptureReading{detail.value->record.captureState, startedAt});
    Q_EMIT bannerChanged();
}

} // namespace korvane::live
