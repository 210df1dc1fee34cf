/*
 * A Script shared by every agent that one factory makes feeds the agents and records what each is
 * asked. handleOffer stores the offer and emits the candidates meant to come before the answer.
 * Unless the answer is withheld, it then schedules the answer and the later candidates on a timer.
 * The other overrides only count or store their calls.
 */
#pragma once

// The demo agent's side of a session without media: answers at once (unless withheld), offers the
// candidates a test scripts, and counts what the console asked of it.

#include "demo/viewing/viewingpeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace korvane::test {

class ScriptedAgent : public demo::ViewingPeer {
    Q_OBJECT
public:
    struct Script {
        QStringList candidatesBeforeAnswer;
        QStringList candidatesAfterAnswer;
        // Milliseconds the answer waits after the offer. Even zero defers it to the event loop, so
        // the pre-answer candidates go out first.
        int answerDelayMs = 0;
        int made = 0;
        QStringList offers;
        QStringList remoteCandidates;
        int keyFrames = 0;
        int stops = 0;
        demo::ViewingPeerOptions lastOptions;
    };

    ScriptedAgent(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    static demo::ViewingPeerFactory factory(std::shared_ptr<Script> script)
    {
        // Each call counts one more peer and keeps its options, so a test can check how many
        // sessions reached an agent and what they asked for.
        return [script](const demo::ViewingPeerOptions &options) -> std::unique_ptr<demo::ViewingPeer> {
            ++script->made;
            script->lastOptions = options;
            return std::make_unique<ScriptedAgent>(script);
        };
    }

    static QString candidateJson(const QString &text, const QJsonValue &mid, int index)
    {
        QJsonObject candidate{{QStringLiteral("candidate"), text}, {QStringLiteral("sdpMLineIndex"), index}};
        // An undefined mid leaves sdpMid out of the JSON entirely rather than writing it as null.
        if (!mid.isUndefined())
            candidate.insert(QStringLiteral("sdpMid"), mid);
        return QString::fromUtf8(QJsonDocument(candidate).toJson(QJsonDocument::Compact));
    }

    void handleOffer(const QString &sdp) override
    {
        m_script->offers << sdp;
        for (const QString &c : m_script->candidatesBeforeAnswer)
            Q_EMIT localCandidate(c);
        // When withheld, the offer and its early candidates are still recorded, but no answer
        // follows, so the console is left waiting on its own timeout.
        if (m_withheld)
            return;
        // The pointer check means that a peer destroyed before the timer fires emits nothing.
        QPointer<ScriptedAgent> self(this);
        QTimer::singleShot(m_script->answerDelayMs, this, [self] {
            if (!self)
                return;
            Q_EMIT self->answerReady(QStringLiteral("v=0 scripted-answer"));
            for (const QString &c : self->m_script->candidatesAfterAnswer)
                Q_EMIT self->localCandidate(c);
        });
    }
    void addRemoteCandidate(const QString &candidateJson) override { m_script->remoteCandidates << candidateJson; }
    void setQuality(int, int, int) override {}
    void requestKeyFrame() override { ++m_script->keyFrames; }
    void setFrozen(bool) override {}
    void setAnswerWithheld(bool withheld) override { m_withheld = withheld; }
    void stop() override { ++m_script->stops; }

private:
    std::shared_ptr<Script> m_script;
    bool m_withheld = false;
};

} // namespace korvane::test
