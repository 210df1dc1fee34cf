#pragma once

#include "demo/workstations.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace korvane::demo {

// What the viewing service tells a session's agent peer when it is made.
struct ViewingPeerOptions {
    QString workstationName;
    Display display;
    QString codec = QStringLiteral("VP8");
    int maxWidth = 0; // 0: the display's own size
    int maxHeight = 0;
    int fps = 30;
    bool sendAudio = false;
    bool expectInput = false;
};

// The simulated agent's end of one viewing session, as the service drives it. The media engine behind
// it is plugged in by the server (a WebRTC peer) or by tests (a scripted one).
class ViewingPeer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void handleOffer(const QString &sdp) = 0;
    virtual void addRemoteCandidate(const QString &candidateJson) = 0;
    virtual void setQuality(int maxWidth, int maxHeight, int fps) = 0;
    virtual void requestKeyFrame() = 0;
    virtual void setFrozen(bool frozen) = 0;
    virtual void setAnswerWithheld(bool withheld) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void answerReady(const QString &sdp);
    void localCandidate(const QString &candidateJson);
    void failed(const QString &error);
    void ended();
};

using ViewingPeerFactory = std::function<std::unique_ptr<ViewingPeer>(const ViewingPeerOptions &)>;

} // namespace korvane::demo
