/*
 * Drives one viewing session's media from ticket to tear-down. open() bumps a generation counter
 * and starts run(), which wraps the owner's callbacks so that events from an older generation are
 * dropped, then awaits openMediaConnection and keeps the result only if it is still current and no
 * failure came first. The state string moves through connecting, connected, failed and idle, and
 * the sampler starts once both a stream and a connection exist, whichever arrives last. fail() and
 * tearDown() release the connection to stopThenClose, which awaits the server stop before closing
 * signalling.
 */
#include "console/live/sessiondriver.h"

#include "console/live/logging.h"

namespace korvane::live {

namespace {
QCoro::Task<> stopQuietly(QPointer<ApiClient> api, QString sessionId, QString reason)
{
    // An empty session id means there is nothing to stop on the server, so the task finishes at
    // once.
    if (!sessionId.isEmpty())
        co_await stopViewingSession(api, sessionId, reason);
}
} // namespace

ServerStop stopOnServer(QPointer<ApiClient> api, QString sessionId, QString reason)
{
    // Not a coroutine itself: the task it returns owns copies of everything it needs.
    return [api, sessionId, reason] { return stopQuietly(api, sessionId, reason); };
}

SessionDriver::SessionDriver(QObject *parent) : QObject(parent)
{
    connect(&m_sampler, &StreamSampler::statsChanged, this, &SessionDriver::statsChanged);
    connect(&m_sampler, &StreamSampler::bannerChanged, this, &SessionDriver::bannerChanged);
    // Recovery actions decided by the sampler come back here to be carried out on the connection.
    connect(&m_sampler, &StreamSampler::actionRequested, this, &SessionDriver::onAction);
}

SessionDriver::~SessionDriver()
{
    // Bumping the generation makes callbacks and a still-running run() from this driver count as
    // stale before the connection is closed.
    ++m_generation;
    m_sampler.stop();
    // Closes without any server stop and without waiting: peer first, then talk, then signalling.
    if (m_connection) {
        m_connection->close();
        m_connection->stopTalk();
        m_connection->stopSignalling();
    }
}

void SessionDriver::setVideoSink(QVideoSink *sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    // A stream already delivered gets the new sink now; a later one gets it in onStream.
    if (m_stream)
        m_stream->setVideoSink(sink);
}

QString SessionDriver::banner() const
{
    if (!connected())
        return QString();
    // With no capture state and no recovery banner, this is empty.
    return streamBanner(m_sampler.captureState(), m_sampler.banner());
}

void SessionDriver::setState(const QString &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
    // banner() depends on connected(), so every state change may change the banner too.
    Q_EMIT bannerChanged();
}

void SessionDriver::awaitTicket()
{
    // The new generation mutes the previous open's callbacks, and the cleared stop means a failure
    // while waiting sends nothing to the server.
    ++m_generation;
    m_failed = false;
    m_failureStop = {};
    setState(QStringLiteral("connecting"));
}

void SessionDriver::open(const StreamTicket &ticket, bool enableTalk, MediaCallbacks events, ServerStop failureStop)
{
    m_failed = false;
    m_failureStop = std::move(failureStop);
    setState(QStringLiteral("connecting"));
    // The incremented generation is the one this run's callbacks compare against.
    run(ticket, enableTalk, std::move(events), ++m_generation);
}

QCoro::Task<> SessionDriver::run(StreamTicket ticket, bool enableTalk, MediaCallbacks callbacks, quint64 generation)
{
    QPointer<SessionDriver> self(this);
    // True only while the driver exists and no later open, awaitTicket or tearDown has bumped the
    // generation.
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    callbacks.onStream = [self, current](rtc::MediaStream *stream) {
        if (current())
            self->onStream(stream);
    };
    const auto lost = [self, current] {
        if (current())
            self->fail();
    };
    callbacks.onConnectionLost = lost;
    // A failed reconnect ends the session the same way as a lost connection; the error text is not
    // used.
    callbacks.onReconnectFailed = [lost](const QString &) { lost(); };
    callbacks.onSessionEnded = [self, current] {
        if (current())
            self->onServerEnded();
    };
    // Built beforehand: g++ 12 destroys a lambda temporary inside a co_await expression twice.
    const std::function<bool()> gaveUp = [current] { return !current(); };
    MediaOpenResult opened = co_await openMediaConnection(ticket, callbacks, gaveUp, enableTalk, m_environment);
    // A stale or abandoned open still closes whatever it managed to create, but reports nothing.
    if (!current() || opened.abandoned) {
        if (opened.connection) {
            opened.connection->close();
            opened.connection->stopSignalling();
        }
        co_return;
    }
    if (!opened.connection) {
        qCInfo(lcLive) << "viewing session" << ticket.viewingSessionId << "failed to start:" << opened.error;
        fail();
        co_return;
    }
    if (m_failed) {
        // Lost before the open finished: the failure path has already stopped the session.
        opened.connection->close();
        opened.connection->stopSignalling();
        co_return;
    }
    // From here on, fail() and tearDown() own closing this connection.
    m_connection = std::move(opened.connection);
    // The picture can arrive before the open has handed the connection over; sampling then starts now.
    if (connected() && !m_sampler.running())
        m_sampler.start(m_connection->peer());
    Q_EMIT connectionReady();
}

void SessionDriver::onStream(rtc::MediaStream *stream)
{
    m_stream = stream;
    if (m_sink)
        stream->setVideoSink(m_sink);
    Q_EMIT streamArrived(stream);
    // A second track delivers the same stream again; it and a stream after a failure change
    // nothing beyond the sink and the signal.
    if (connected() || m_failed)
        return;
    setState(QStringLiteral("connected"));
    // Without a connection yet, run() starts the sampler when the open hands it over.
    if (m_connection)
        m_sampler.start(m_connection->peer());
}

void SessionDriver::onServerEnded()
{
    // The server already ended the session, so a later failure must not send a stop for it.
    m_failureStop = {};
    m_sampler.stop();
    setState(QStringLiteral("idle"));
    Q_EMIT sessionEnded();
}

void SessionDriver::fail()
{
    // Only the first failure acts; open() and awaitTicket() clear the flag.
    if (m_failed)
        return;
    m_failed = true;
    m_sampler.stop();
    setState(QStringLiteral("failed"));
    // Shared ownership keeps the connection alive until stopThenClose has closed its signalling.
    std::shared_ptr<MediaConnection> connection(m_connection.release());
    if (connection)
        connection->close();
    // The exchange both passes the stop on and clears it, so it is sent once.
    stopThenClose(std::exchange(m_failureStop, {}), connection);
}

void SessionDriver::tearDown(ServerStop stop)
{
    // The new generation makes a run() still opening discard its result.
    ++m_generation;
    m_failureStop = {};
    m_sampler.stop();
    m_stream = nullptr;
    std::shared_ptr<MediaConnection> connection(m_connection.release());
    if (connection) {
        connection->close();
        connection->stopTalk();
    }
    stopThenClose(std::move(stop), connection);
    // The state turns idle before the server has answered the stop.
    setState(QStringLiteral("idle"));
}

QCoro::Task<> SessionDriver::stopThenClose(ServerStop stop, std::shared_ptr<MediaConnection> connection)
{
    if (stop) {
        QCoro::Task<> answered = stop();
        co_await answered;
    }
    // The signalling channel closes only after the stop has been answered.
    if (connection)
        connection->stopSignalling();
}

void SessionDriver::onAction(RecoveryAction action)
{
    // RequestRecovery asks the agent over this connection's signalling; GiveUp and None need
    // nothing here, the sampler shows the banner.
    switch (action) {
    case RecoveryAction::RequestRecovery:
        if (m_connection && m_connection->signalling())
            m_connection->signalling()->requestStreamRecovery();
        break;
    case RecoveryAction::Reconnect:
        Q_EMIT reconnectWanted();
        break;
    case RecoveryAction::GiveUp:
    case RecoveryAction::None:
        break;
    }
}

} // namespace korvane::live
