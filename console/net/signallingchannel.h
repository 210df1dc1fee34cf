#pragma once

#include "console/net/hubconnection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvane {

/// What a viewing session wants to hear from its signalling channel. `answer` and `iceCandidate` are
/// required; the rest may be left empty.
struct SignallingHandlers {
    std::function<void(const QString &sdp)> answer;
    std::function<void(const QString &candidateJson)> iceCandidate;
    std::function<void()> sessionEnded;
    std::function<void(const QString &text)> chatMessage;
    std::function<void()> micCallAccepted;
    std::function<void()> micCallDeclined;
    std::function<void()> micCallEnded;
    std::function<void(bool muted)> micCallMuteChanged;
    /// The channel reconnected and re-joined the session.
    std::function<void()> reconnected;
    /// The channel reconnected but the server refused the re-join; the text is the server's.
    std::function<void(const QString &error)> reconnectFailed;
};

/// One viewing session's own hub connection, joined to the session. Every method takes the session id
/// first on the wire and waits for the server's completion.
class SignallingChannel : public QObject {
    Q_OBJECT

public:
    SignallingChannel(std::unique_ptr<HubConnection> connection, QString sessionId,
                      QObject *parent = nullptr);
    ~SignallingChannel() override;

    QString sessionId() const { return m_sessionId; }
    HubConnection *connection() const { return m_connection.get(); }

    QCoro::Task<HubResult> sendOffer(QString sdp);
    QCoro::Task<HubResult> sendIceCandidateToAgent(QString candidateJson);
    QCoro::Task<HubResult> sendChat(QString text);
    QCoro::Task<HubResult> startMicCall();
    QCoro::Task<HubResult> endMicCall();
    QCoro::Task<HubResult> requestStreamRecovery();
    void stop();

    /// Registers the handlers and the re-join after every automatic reconnect.
    void attach(SignallingHandlers handlers);

private:
    QCoro::Task<> rejoin();

    std::unique_ptr<HubConnection> m_connection;
    QString m_sessionId;
    SignallingHandlers m_handlers;
};

} // namespace korvane
