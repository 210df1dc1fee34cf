/*
 * Wraps an AgentPeer so the viewing service can drive it: each ViewingPeer call is forwarded
 * one-to-one. The AgentPeer, made as a Qt child, lives and dies with this object.
 */
#pragma once

#include "demo/rtc/agentpeer.h"
#include "demo/viewing/viewingpeer.h"

namespace korvane::demo {

// A viewing session's peer played by the simulated agent's WebRTC desktop.
class AgentViewingPeer : public ViewingPeer {
    Q_OBJECT
public:
    explicit AgentViewingPeer(const ViewingPeerOptions &options, QObject *parent = nullptr);

    void handleOffer(const QString &sdp) override { m_agent->handleOffer(sdp); }
    void addRemoteCandidate(const QString &candidateJson) override { m_agent->addRemoteCandidate(candidateJson); }
    void setQuality(int maxWidth, int maxHeight, int fps) override { m_agent->setQuality(maxWidth, maxHeight, fps); }
    void requestKeyFrame() override { m_agent->requestKeyFrame(); }
    void setFrozen(bool frozen) override { m_agent->setFrozen(frozen); }
    void setAnswerWithheld(bool withheld) override { m_agent->setAnswerWithheld(withheld); }
    void stop() override { m_agent->stop(); }

    // Gives callers the agent behind the peer; the pointer stays owned by this object.
    AgentPeer *agent() const { return m_agent; }

    static ViewingPeerFactory factory(QString codec = QStringLiteral("VP8"));

private:
    AgentPeer *m_agent;
};

} // namespace korvane::demo
