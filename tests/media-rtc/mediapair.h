/*
 * Connects a console peer connection to a demo agent peer in the same process and records what
 * passes between them for tests to inspect. The constructor adds a receive-only video transceiver,
 * an audio transceiver and an "input" data channel, then hooks signals that count decoded frames,
 * log connection states and relay candidates. negotiate() runs after construction: it creates and
 * applies the offer, hands it to the agent, waits for the answer, applies it, then flushes agent
 * candidates that came too early.
 */
#pragma once

// A console peer connection wired straight to a demo agent peer in the same process: offer, answer
// and trickled candidates pass by direct calls, as the hub would carry them.

#include "console/media-rtc/peerconnection.h"
#include "demo/rtc/agentpeer.h"

#include <QJsonDocument>
#include <QSize>
#include <QVideoFrame>
#include <QVideoSink>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

struct MediaPair
{
    std::unique_ptr<korvane::rtc::PeerConnection> console;
    std::unique_ptr<korvane::demo::AgentPeer> agent;
    QVideoSink sink;
    korvane::rtc::MediaStream *stream = nullptr;
    korvane::rtc::DataChannel *input = nullptr;
    korvane::rtc::RtpSender *audioSender = nullptr;

    QList<QJsonObject> consoleCandidates; // as the console announced them, the final {} included
    // Counts every candidate the agent announced, whether it was applied at once or queued.
    int agentCandidates = 0;
    QStringList candidateErrors;
    QString offerSdp;
    QString answerSdp;
    QStringList states;
    int framesShown = 0;
    QSize lastFrameSize;

    MediaPair(korvane::demo::AgentPeerOptions options, korvane::rtc::PeerConnectionConfig config,
              korvane::rtc::TransceiverDirection audio = korvane::rtc::TransceiverDirection::RecvOnly)
    {
        using namespace korvane;
        console = rtc::createPeerConnection(config);
        agent = std::make_unique<demo::AgentPeer>(std::move(options));
        console->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
        // The audio direction defaults to RecvOnly; the returned sender is kept in audioSender.
        audioSender = console->addTransceiver(rtc::MediaKind::Audio, audio);
        input = console->createDataChannel(QStringLiteral("input"));

        // sink, a member, is the context object of every connection here, so these handlers stop
        // firing once the pair is destroyed.
        QObject::connect(console.get(), &rtc::PeerConnection::remoteStream, &sink, [this](rtc::MediaStream *s) {
            stream = s;
            s->setVideoSink(&sink);
        });
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame &frame) {
            ++framesShown;
            lastFrameSize = frame.size();
        });
        QObject::connect(console.get(), &rtc::PeerConnection::connectionStateChanged, &sink,
                         [this](const QString &state) { states.append(state); });
        QObject::connect(console.get(), &rtc::PeerConnection::iceCandidate, &sink, [this](const QJsonObject &init) {
            consoleCandidates.append(init);
            // The empty object marks the end of the console's candidates; it is recorded but not
            // passed to the agent.
            if (!init.isEmpty())
                agent->addRemoteCandidate(QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact)));
        });
        QObject::connect(agent.get(), &demo::AgentPeer::localCandidate, &sink, [this](const QString &json) {
            ++agentCandidates;
            const QJsonObject init = QJsonDocument::fromJson(json.toUtf8()).object();
            // The console cannot take candidates before it has the agent's answer as its remote
            // description, so earlier ones wait in queued until negotiate() flushes them.
            if (remoteSet)
                addAgentCandidate(init);
            else
                queued.append(init);
        });
    }

    // Resolves to "" or the first error.
    QCoro::Task<QString> negotiate()
    {
        QString error;
        const auto offer = co_await console->createOffer(&error);
        // Each failure returns a prefixed message and skips the later steps, e.g. "local: "
        // followed by the error from setLocalDescription.
        if (!offer)
            co_return QStringLiteral("offer: ") + error;
        offerSdp = offer->sdp;
        error = co_await console->setLocalDescription(*offer);
        if (!error.isEmpty())
            co_return QStringLiteral("local: ") + error;
        agent->handleOffer(offer->sdp);
        // Waits for answerReady for at most ten seconds; an empty optional means no answer came in
        // time.
        const auto answer = co_await qCoro(agent.get(), &korvane::demo::AgentPeer::answerReady, std::chrono::seconds(10));
        if (!answer)
            co_return QStringLiteral("no answer");
        // A local, not a braced temporary: g++ 12 destroys temporaries inside co_await twice.
        answerSdp = *answer;
        const korvane::rtc::SessionDescription description{QStringLiteral("answer"), *answer};
        error = co_await console->setRemoteDescription(description);
        if (!error.isEmpty())
            co_return QStringLiteral("remote: ") + error;
        remoteSet = true;
        // std::exchange empties queued before the loop runs, so the loop walks a detached list.
        for (const QJsonObject &init : std::exchange(queued, {}))
            addAgentCandidate(init);
        co_return QString();
    }

private:
    void addAgentCandidate(const QJsonObject &init)
    {
        // The coroutine is invoked and its Task is not awaited, so this returns before the
        // candidate is applied, and any error lands in candidateErrors later. The candidate is
        // taken by value so it does not depend on the caller's reference.
        [](korvane::rtc::PeerConnection *pc, QJsonObject candidate, QStringList *errors) -> QCoro::Task<> {
            const QString error = co_await pc->addIceCandidate(candidate);
            if (!error.isEmpty())
                errors->append(error);
        }(console.get(), init, &candidateErrors);
    }

    // Set once the answer is applied; from then on agent candidates go straight to the console.
    bool remoteSet = false;
    QList<QJsonObject> queued;
};
