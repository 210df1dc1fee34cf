/*
 * Builds the agent-backed viewing peer. The service's options are copied into the agent's own
 * options, the agent is made as a child, and its four signals are relayed unchanged as the
 * ViewingPeer's.
 */
#include "demo/viewing/agentviewingpeer.h"

namespace korvane::demo {

namespace {
AgentPeerOptions agentOptions(const ViewingPeerOptions &options)
{
    AgentPeerOptions agent;
    agent.workstationName = options.workstationName;
    // A non-positive width or height falls back to 1920 by 1080, so the agent is never given a
    // zero size.
    agent.display = AgentDisplay{options.display.id, options.display.displayIndex, options.display.friendlyName,
                                 options.display.width > 0 ? options.display.width : 1920,
                                 options.display.height > 0 ? options.display.height : 1080};
    agent.codec = options.codec;
    agent.maxWidth = options.maxWidth;
    agent.maxHeight = options.maxHeight;
    agent.fps = options.fps;
    agent.sendAudio = options.sendAudio;
    agent.expectInputChannel = options.expectInput;
    return agent;
}
} // namespace

AgentViewingPeer::AgentViewingPeer(const ViewingPeerOptions &options, QObject *parent)
    : ViewingPeer(parent), m_agent(new AgentPeer(agentOptions(options), this))
{
    connect(m_agent, &AgentPeer::answerReady, this, &ViewingPeer::answerReady);
    connect(m_agent, &AgentPeer::localCandidate, this, &ViewingPeer::localCandidate);
    connect(m_agent, &AgentPeer::failed, this, &ViewingPeer::failed);
    connect(m_agent, &AgentPeer::ended, this, &ViewingPeer::ended);
}

ViewingPeerFactory AgentViewingPeer::factory(QString codec)
{
    // The codec is captured by value and overrides whatever the options carried. The peer is
    // returned with no parent, for the caller to own.
    return [codec](const ViewingPeerOptions &options) -> std::unique_ptr<ViewingPeer> {
        ViewingPeerOptions withCodec = options;
        withCodec.codec = codec;
        return std::make_unique<AgentViewingPeer>(withCodec);
    };
}

} // namespace korvane::demo
