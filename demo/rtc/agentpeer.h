#pragma once

// The simulated agent's side of one viewing session: a webrtcbin peer that answers the console's
// offer and sends a synthetic desktop.

#include <QObject>
#include <QString>

#include <memory>

namespace korvane::demo {

struct AgentPeerPrivate;

struct AgentDisplay
{
    QString id;
    int index = 0;
    QString friendlyName;
    int width = 1920;
    int height = 1080;
};

struct AgentPeerOptions
{
    QString workstationName;
    AgentDisplay display;
    QString codec = QStringLiteral("VP8"); // "VP8", "H264" or "VP9"
    int maxWidth = 1280;
    int maxHeight = 720;
    int fps = 30;
    bool sendAudio = false;
    bool expectInputChannel = true;
    // The picture goes out under a payload type the offer never listed, as from an agent whose
    // encoder fell back to a codec the console cannot take: connected, packets flowing, no frame.
    bool videoOutsideOffer = false;
};

class AgentPeer : public QObject
{
    Q_OBJECT
public:
    explicit AgentPeer(AgentPeerOptions options, QObject *parent = nullptr);
    ~AgentPeer() override;

    void handleOffer(const QString &sdp);
    // The standard candidate dictionary as JSON text.
    void addRemoteCandidate(const QString &candidateJson);
    void setQuality(int maxWidth, int maxHeight, int fps);
    void requestKeyFrame();
    void setFrozen(bool frozen);
    void setAnswerWithheld(bool withheld);
    void stop();

    const AgentPeerOptions &options() const;
    bool frozen() const;
    bool stopped() const;
    // The size frames are drawn at now: the display scaled into the applied quality.
    int frameWidth() const;
    int frameHeight() const;

    // Counters for tests and benchmarks.
    int framesSent() const;    // pushed to the encoder
    int framesEncoded() const; // out of the encoder (a busy encoder drops frames rather than lag)
    int keyFramesRequested() const;
    int keyFramesEncoded() const;
    int inputMessagesReceived() const;
    QString lastInputMessage() const;
    int audioBuffersReceived() const;

Q_SIGNALS:
    void answerReady(const QString &sdp);
    void localCandidate(const QString &candidateJson);
    void failed(const QString &error);
    void inputMessage(const QByteArray &data);
    void ended();

private:
    std::unique_ptr<AgentPeerPrivate> d;
};

} // namespace korvane::demo
