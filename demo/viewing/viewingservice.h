#pragma once

#include "demo/authservice.h"
#include "demo/hubclient.h"
#include "demo/router.h"
#include "demo/viewing/viewingpeer.h"
#include "demo/workstations.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <unordered_map>

namespace korvane::demo {

class HubServer;

// What the employee has consented to on one workstation.
struct ViewingConsents {
    bool audio = false;
    bool remoteControl = false;
    bool microphone = false;
    bool chat = false;
};

// The quality a session runs at; maxWidth 0 is the source's own size.
struct AppliedQuality {
    QString profile;
    int maxWidth = 0;
    int maxHeight = 0;
    int targetFps = 30;
    QJsonObject toJson() const;
    static std::optional<AppliedQuality> ofMode(const QString &mode);
};

// One viewing session from its ticket to its stop.
struct ViewingSession {
    QString id;
    QString vmId;
    QString administratorId;
    QString token;
    Display display;
    AppliedQuality quality;
    ViewingConsents consents;
    QPointer<HubClient> client; // the signalling connection that joined it
    QPointer<ViewingPeer> peer;
    QStringList pendingCandidates; // from the console before its offer made a peer
    bool joined = false;
    bool ended = false;
    int recoveryRequests = 0;
};

// Recorded for tests and for the demo's own log: every stop call and every logged event.
struct ViewingStop {
    QString sessionId;
    QString vmId;
    QString reason;
};
struct ViewingEvent {
    QString sessionId;
    QString eventType;
    QJsonObject metadata;
};

// The server side of live viewing: stream tickets with the employee's consents, the session's stop,
// events and quality calls, the signalling methods of the hub, and one agent peer per session. Test
// switches make an agent refuse tickets, freeze its picture or never answer an offer.
class ViewingService : public QObject {
    Q_OBJECT
public:
    ViewingService(AuthService &auth, Estate &estate, QObject *parent = nullptr);
    ~ViewingService() override;

    void addRoutes(Router &router);
    void addHubMethods(HubServer &hub);
    void setPeerFactory(ViewingPeerFactory factory) { m_peerFactory = std::move(factory); }

    // The seeded consents: one workstation has every consent, one none, the rest audio and chat.
    ViewingConsents consentsOf(const Workstation &workstation) const;
    void setConsents(const QString &vmId, ViewingConsents consents) { m_consents.insert(vmId, consents); }

    // Test switches, by workstation id; they apply to running sessions and to new ones.
    void setTicketsRefused(const QString &vmId, bool refused);
    void setVideoFrozen(const QString &vmId, bool frozen);
    void setAnswerWithheld(const QString &vmId, bool withheld);
    // The agent ends a session on its own: the console hears SessionEnded.
    bool endSession(const QString &sessionId);

    const QList<ViewingStop> &stops() const { return m_stops; }
    const QList<ViewingEvent> &events() const { return m_events; }
    const ViewingSession *session(const QString &sessionId) const;
    QList<const ViewingSession *> sessionsOf(const QString &vmId) const;

Q_SIGNALS:
    void stopped(const QString &sessionId, const QString &reason);
    void eventLogged(const QString &sessionId, const QString &eventType);

private:
    HttpResponse ticket(const HttpRequest &request, const QString &vmId);
    HttpResponse stop(const HttpRequest &request, const QString &sessionId);
    HttpResponse logEvent(const HttpRequest &request, const QString &sessionId);
    HttpResponse changeQuality(const HttpRequest &request, const QString &sessionId);
    // The caller's own running session, or the refusal.
    ViewingSession *ownSession(const HttpRequest &request, const QString &sessionId, HttpResponse *refusal);
    ViewingSession *joinedSession(HubClient &client, const QJsonValue &sessionId);
    void startPeer(ViewingSession &session, const QString &offer);
    void endAgentSide(ViewingSession &session);

    AuthService &m_auth;
    Estate &m_estate;
    ViewingPeerFactory m_peerFactory;
    std::unordered_map<QString, std::unique_ptr<ViewingSession>> m_sessions;
    QHash<QString, ViewingConsents> m_consents;
    QSet<QString> m_refused;
    QSet<QString> m_frozen;
    QSet<QString> m_withheld;
    QList<ViewingStop> m_stops;
    QList<ViewingEvent> m_events;
};

} // namespace korvane::demo
