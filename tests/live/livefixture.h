/*
 * Builds a signed-in console client and monitor hub over a DemoFixture, and routes the demo
 * viewing service's peers to ScriptedAgent, driven by a shared script. environment() supplies a
 * live::MediaEnvironment whose peer factory makes FakePeerConnections, records them, and counts
 * microphone opens. Members initialise in declaration order, so the demo server runs before api
 * and hub are built from it. The environment's timers run on ManualTime and move only when a test
 * advances it.
 */
#pragma once

// A signed-in console client against the in-process demo server, with fake peer connections on the
// console's side and a scripted agent on the server's, so the session rules run over the real hub.

#include "console/live/mediaconnection.h"
#include "console/net/monitorhub.h"
#include "demo/viewing/viewingservice.h"
#include "tests/integration/demofixture.h"
#include "tests/live/fakepeer.h"
#include "tests/live/manualtime.h"
#include "tests/live/scriptedagent.h"

namespace korvane::test {

inline QCoro::Task<std::shared_ptr<rtc::MicrophoneTrack>> openFakeMicrophone()
{
    // Converted to the base shared_ptr before co_return, so the task's declared type matches.
    std::shared_ptr<rtc::MicrophoneTrack> track = std::make_shared<FakeMicrophone>();
    co_return track;
}

struct LiveFixture {
    DemoFixture demo;
    std::unique_ptr<ApiClient> api = demo.client();
    std::unique_ptr<MonitorHub> hub = std::make_unique<MonitorHub>(api.get());
    std::shared_ptr<ScriptedAgent::Script> script = std::make_shared<ScriptedAgent::Script>();
    QList<QPointer<FakePeerConnection>> peers;
    QList<QJsonObject> localCandidates;
    int microphonesOpened = 0;
    /// The connection timeouts' time: it moves only when a test advances it.
    ManualTime time;

    LiveFixture()
    {
        // The agent factory is installed before sign-in, and each agent it makes reads the same
        // shared script.
        viewing().setPeerFactory(ScriptedAgent::factory(script));
        if (!DemoFixture::signIn(*api, demo.settings.administrator))
            qFatal("sign-in failed");
    }

    demo::ViewingService &viewing() { return demo.server->viewing(); }

    QString vmId(const QString &name)
    {
        demo::Estate &estate = demo.server->estate();
        // Linear search by display name; a missing name ends the process.
        for (qsizetype i = 0; i < estate.size(); ++i) {
            if (estate.at(i).name == name)
                return estate.at(i).id;
        }
        qFatal("no workstation %s", qPrintable(name));
    }

    // A negative index selects the newest peer. An empty list, an out-of-range index or a
    // destroyed peer yields null.
    FakePeerConnection *peer(int i = -1) const { return peers.value(i < 0 ? peers.size() - 1 : i); }

    live::MediaEnvironment environment()
    {
        live::MediaEnvironment environment = live::MediaEnvironment::forHub(hub.get());
        environment.createPeer = [this](const rtc::PeerConnectionConfig &config) {
            auto made = std::make_unique<FakePeerConnection>(config);
            // Each peer copies localCandidates when it is created, so tests must set them before
            // the session makes its peer.
            made->localCandidates = localCandidates;
            peers << made.get();
            return std::unique_ptr<rtc::PeerConnection>(std::move(made));
        };
        // Counts each open; the error out-parameter is ignored.
        environment.openMicrophone = [this](QString *) {
            ++microphonesOpened;
            return openFakeMicrophone();
        };
        environment.makeTimerClock = time.factory();
        return environment;
    }

    QStringList stopReasons(const QString &sessionId = QString()) const
    {
        QStringList reasons;
        // An empty session id returns every stop reason, in the order stops() gives them.
        for (const demo::ViewingStop &stop : demo.server->viewing().stops()) {
            if (sessionId.isEmpty() || stop.sessionId == sessionId)
                reasons << stop.reason;
        }
        return reasons;
    }
};

} // namespace korvane::test
