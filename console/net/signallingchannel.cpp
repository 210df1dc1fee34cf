/*
 * Wraps a hub connection for one viewing session. attach() registers the server's signalling
 * messages and routes each to the matching callback in SignallingHandlers, and the send methods
 * invoke hub methods with the session id as the first argument. When the connection reports that
 * it has reconnected, rejoin() asks the server to put this client back into the session and
 * reports success or failure through the handlers. The channel owns the connection and stops it on
 * destruction.
 */
#include "console/net/signallingchannel.h"

#include "console/net/logging.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

namespace {

// Candidates and descriptions are JSON text on the wire; a server that sends the object itself still
// gets understood.
QString textArgument(const QJsonArray &arguments, qsizetype index)
{
    // An index past the end gives an undefined value, so a missing argument becomes an empty
    // string.
    const QJsonValue value = arguments.at(index);
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return {};
}

} // namespace

SignallingChannel::SignallingChannel(std::unique_ptr<HubConnection> connection, QString sessionId,
                                     QObject *parent)
    : QObject(parent), m_connection(std::move(connection)), m_sessionId(std::move(sessionId))
{}

SignallingChannel::~SignallingChannel()
{
    if (m_connection)
        m_connection->stop();
}

// Callbacks are read from m_handlers when each message arrives, so every registered lambda checks
// for an empty std::function and ignores a message that has no callback.
void SignallingChannel::attach(SignallingHandlers handlers)
{
    m_handlers = std::move(handlers);
    HubConnection *c = m_connection.get();
    // Builds a handler for messages whose arguments are ignored; it calls whichever member of
    // m_handlers the pointer to member names.
    auto forward = [this](std::function<void()> SignallingHandlers::*member) {
        return [this, member](const QJsonArray &) {
            if (m_handlers.*member)
                (m_handlers.*member)();
        };
    };
    c->on(QStringLiteral("Answer"), [this](const QJsonArray &args) {
        if (m_handlers.answer)
            m_handlers.answer(textArgument(args, 0));
    });
    c->on(QStringLiteral("IceCandidate"), [this](const QJsonArray &args) {
        if (m_handlers.iceCandidate)
            m_handlers.iceCandidate(textArgument(args, 0));
    });
    c->on(QStringLiteral("ChatMessage"), [this](const QJsonArray &args) {
        if (m_handlers.chatMessage)
            m_handlers.chatMessage(textArgument(args, 0));
    });
    c->on(QStringLiteral("MicCallMuteChanged"), [this](const QJsonArray &args) {
        // The mute flag is the second argument; a missing or non-boolean one reads as false.
        if (m_handlers.micCallMuteChanged)
            m_handlers.micCallMuteChanged(args.at(1).toBool());
    });
    c->on(QStringLiteral("SessionEnded"), forward(&SignallingHandlers::sessionEnded));
    c->on(QStringLiteral("MicCallAccepted"), forward(&SignallingHandlers::micCallAccepted));
    c->on(QStringLiteral("MicCallDeclined"), forward(&SignallingHandlers::micCallDeclined));
    c->on(QStringLiteral("MicCallEnded"), forward(&SignallingHandlers::micCallEnded));
    // Using this object as the connection context means no rejoin starts after the channel is
    // gone.
    connect(c, &HubConnection::reconnected, this, [this] { rejoin(); });
}

QCoro::Task<> SignallingChannel::rejoin()
{
    // The guard covers the channel being deleted while the invoke is awaited, so no member is
    // touched after that.
    QPointer<SignallingChannel> self(this);
    // Arguments built before the co_await: g++ 12 cannot keep a braced list alive across one.
    QJsonArray arguments;
    arguments.append(m_sessionId);
    const HubResult result = co_await m_connection->invoke(QStringLiteral("RejoinViewingSession"), arguments);
    if (!self)
        co_return;
    if (result.ok) {
        if (m_handlers.reconnected)
            m_handlers.reconnected();
    } else {
        qCInfo(lcNet) << "re-joining the viewing session failed:" << result.error;
        if (m_handlers.reconnectFailed)
            m_handlers.reconnectFailed(result.error);
    }
}

QCoro::Task<HubResult> SignallingChannel::sendOffer(QString sdp)
{
    return m_connection->invoke(QStringLiteral("SendOffer"), QJsonArray{m_sessionId, sdp});
}

QCoro::Task<HubResult> SignallingChannel::sendIceCandidateToAgent(QString candidateJson)
{
    return m_connection->invoke(QStringLiteral("SendIceCandidateToAgent"),
                                QJsonArray{m_sessionId, candidateJson});
}

QCoro::Task<HubResult> SignallingChannel::sendChat(QString text)
{
    return m_connection->invoke(QStringLiteral("SendChatToAgent"), QJsonArray{m_sessionId, text});
}

QCoro::Task<HubResult> SignallingChannel::startMicCall()
{
    return m_connection->invoke(QStringLiteral("StartMicCall"), QJsonArray{m_sessionId});
}

QCoro::Task<HubResult> SignallingChannel::endMicCall()
{
    return m_connection->invoke(QStringLiteral("EndMicCall"), QJsonArray{m_sessionId});
}

QCoro::Task<HubResult> SignallingChannel::requestStreamRecovery()
{
    return m_connection->invoke(QStringLiteral("RequestStreamRecovery"), QJsonArray{m_sessionId});
}

// Stops the connection without releasing it; the destructor calls stop on it again.
void SignallingChannel::stop()
{
    m_connection->stop();
}

} // namespace korvane
