/*
 * Runs live viewing sessions between the console and the simulated agent. An HTTP ticket creates a
 * session with its token, quality and consents. The console then joins it over the hub with that
 * token and sends its offer, and ICE candidates and recovery requests flow to a peer made by the
 * factory. That peer's answer and candidates go back to whichever connection holds the session.
 * Stopping ends the agent side but keeps the record, and per-VM refused, frozen and withheld sets
 * shape later tickets and peers.
 */
#include "demo/viewing/viewingservice.h"

#include "demo/apiguard.h"
#include "demo/hubserver.h"
#include "demo/logging.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUuid>

namespace korvane::demo {

namespace {
const QString SessionNotFound = QStringLiteral("Viewing session not found.");
const QString HubUnknownSession = QStringLiteral("unknown viewing session");
const QString Live = QStringLiteral("LiveMonitoring");

// Draws 24 random bytes from the system generator and encodes them as URL-safe base64 without
// padding, so every token is 32 characters.
QString newToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 24 bytes take 6 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QJsonObject AppliedQuality::toJson() const
{
    return {{QStringLiteral("profile"), profile},
            {QStringLiteral("maxWidth"), maxWidth},
            {QStringLiteral("maxHeight"), maxHeight},
            {QStringLiteral("targetFps"), targetFps}};
}

// Matches the profile name exactly, case included; an unknown or empty name gives nullopt.
// Native's zero width and height leave the display's own size in force.
std::optional<AppliedQuality> AppliedQuality::ofMode(const QString &mode)
{
    // Sized for the console's views: thumbnails for grid pages, the source itself for "Native".
    static const QList<AppliedQuality> modes{
        {QStringLiteral("Thumbnail"), 480, 270, 10}, {QStringLiteral("Low"), 854, 480, 15},
        {QStringLiteral("Balanced"), 1280, 720, 24}, {QStringLiteral("High"), 1920, 1080, 30},
        {QStringLiteral("Native"), 0, 0, 30},
    };
    for (const AppliedQuality &quality : modes) {
        if (quality.profile == mode)
            return quality;
    }
    return std::nullopt;
}

ViewingService::ViewingService(AuthService &auth, Estate &estate, QObject *parent)
    : QObject(parent), m_auth(auth), m_estate(estate)
{
}

// Peers are disconnected before being stopped, so nothing they emit while stopping reaches the
// service's handlers during teardown. They are then deleted at once rather than deferred.
ViewingService::~ViewingService()
{
    for (auto &[id, session] : m_sessions) {
        if (session->peer) {
            session->peer->disconnect(this);
            session->peer->stop();
            delete session->peer;
        }
    }
}

// A consent set stored for the workstation's id wins. Without one, KT-ENG-01 gets every listed
// field true and KT-ENG-02 a default-constructed set. Any other workstation gets only the first
// and fourth fields true.
ViewingConsents ViewingService::consentsOf(const Workstation &workstation) const
{
    if (const auto it = m_consents.constFind(workstation.id); it != m_consents.constEnd())
        return *it;
    if (workstation.name == QLatin1String("KT-ENG-01"))
        return {true, true, true, true};
    if (workstation.name == QLatin1String("KT-ENG-02"))
        return {};
    return {true, false, false, true};
}

// Each {} in a path is handed to the handler as p[0].
void ViewingService::addRoutes(Router &router)
{
    router.answer("POST", QStringLiteral("/api/vms/{}/stream-ticket"),
                  [this](const HttpRequest &r, const QStringList &p) { return ticket(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/viewing-sessions/{}/stop"),
                  [this](const HttpRequest &r, const QStringList &p) { return stop(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/viewing-sessions/{}/events"),
                  [this](const HttpRequest &r, const QStringList &p) { return logEvent(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/viewing-sessions/{}/quality"),
                  [this](const HttpRequest &r, const QStringList &p) { return changeQuality(r, p[0]); });
}

// Checks run in a fixed order, each with its own status. First come sign-in and the
// live-monitoring tab, then 404 for a VM that is absent or hidden from this administrator, 403
// when its agent refuses, and 409 when it is not Online. A wrong body or quality mode then gives
// 400, and only after all checks pass is a session stored.
HttpResponse ViewingService::ticket(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator || !tabOpen(*administrator, Live, &refusal))
        return refusal;
    const Workstation *workstation = m_estate.find(vmId);
    if (!workstation || !Estate::isVisibleTo(*administrator, *workstation))
        return HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
    if (m_refused.contains(vmId))
        return forbidden(QStringLiteral("The agent on this VM refused the viewing session."));
    if (workstation->status != QLatin1String("Online"))
        return HttpResponse::message(409, QStringLiteral("The VM's agent is not connected."));

    QJsonObject body;
    // An empty body is allowed and means every default: Balanced quality and the first display.
    if (!request.body.isEmpty() && !request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const QString displayId = body.value(QStringLiteral("displayId")).toString();
    const QString mode = body.value(QStringLiteral("qualityMode")).toString();
    const auto quality = AppliedQuality::ofMode(mode.isEmpty() ? QStringLiteral("Balanced") : mode);
    if (!quality)
        return HttpResponse::message(400, QStringLiteral("Unknown quality mode."));

    auto session = std::make_unique<ViewingSession>();
    session->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session->vmId = vmId;
    session->administratorId = administrator->id;
    session->token = newToken();
    session->quality = *quality;
    session->consents = consentsOf(*workstation);
    // The first display is the fallback, and a displayId that matches none keeps it. A VM with no
    // displays leaves the session's default display.
    if (!workstation->displays.isEmpty())
        session->display = workstation->displays.first();
    for (const Display &display : workstation->displays) {
        if (display.id == displayId)
            session->display = display;
    }
    // The reference stays valid after the move because the map holds the unique_ptr, and the
    // session object itself never moves.
    const ViewingSession &made = *session;
    // The session is not joined yet; the VM's viewer count rises only when the hub join succeeds.
    m_sessions.emplace(made.id, std::move(session));
    qCInfo(lcDemo) << "viewing session" << made.id << "for" << workstation->name << "by" << administrator->id;

    // No ICE servers: the demo's peers meet on loopback host candidates.
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("viewingSessionId"), made.id},
                         {QStringLiteral("token"), made.token},
                         {QStringLiteral("iceServers"), QJsonArray()},
                         {QStringLiteral("audioPermitted"), made.consents.audio},
                         {QStringLiteral("remoteControlPermitted"), made.consents.remoteControl},
                         {QStringLiteral("microphonePermitted"), made.consents.microphone},
                         {QStringLiteral("twoWayChat"), made.consents.chat},
                         {QStringLiteral("appliedQuality"), made.quality.toJson()}});
}

// Another administrator's session answers the same 404 as a missing one, unless the caller is a
// super administrator. Ended sessions are still returned.
ViewingSession *ViewingService::ownSession(const HttpRequest &request, const QString &sessionId,
                                           HttpResponse *refusal)
{
    Administrator *administrator = signedInAdministrator(m_auth, request, refusal);
    if (!administrator)
        return nullptr;
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end() ||
        (it->second->administratorId != administrator->id && !administrator->isSuperAdministrator())) {
        *refusal = HttpResponse::message(404, SessionNotFound);
        return nullptr;
    }
    return it->second.get();
}

HttpResponse ViewingService::stop(const HttpRequest &request, const QString &sessionId)
{
    HttpResponse refusal;
    ViewingSession *session = ownSession(request, sessionId, &refusal);
    if (!session)
        return refusal;
    // A missing or invalid body is not an error here; the reason is then empty.
    QJsonObject body;
    request.jsonBody(&body);
    const QString reason = body.value(QStringLiteral("reason")).toString();
    // Every stop is recorded, a repeated one too, so tests see exactly what the console sent.
    m_stops.append({session->id, session->vmId, reason});
    qCInfo(lcDemo) << "viewing session" << session->id << "stopped:" << (reason.isEmpty() ? "-" : reason);
    // Only the first stop touches the agent side. A repeated stop still answers 204 and emits
    // stopped again.
    if (!session->ended)
        endAgentSide(*session);
    Q_EMIT stopped(session->id, reason);
    return HttpResponse::empty(204);
}

HttpResponse ViewingService::logEvent(const HttpRequest &request, const QString &sessionId)
{
    HttpResponse refusal;
    ViewingSession *session = ownSession(request, sessionId, &refusal);
    if (!session)
        return refusal;
    QJsonObject body;
    // eventType must be a JSON string. Metadata that is absent or not an object is stored as an
    // empty object.
    if (!request.jsonBody(&body) || !body.value(QStringLiteral("eventType")).isString())
        return HttpResponse::message(400, QStringLiteral("eventType is required."));
    const QString type = body.value(QStringLiteral("eventType")).toString();
    m_events.append({session->id, type, body.value(QStringLiteral("metadata")).toObject()});
    Q_EMIT eventLogged(session->id, type);
    return HttpResponse::empty(204);
}

HttpResponse ViewingService::changeQuality(const HttpRequest &request, const QString &sessionId)
{
    HttpResponse refusal;
    ViewingSession *session = ownSession(request, sessionId, &refusal);
    if (!session)
        return refusal;
    if (session->ended)
        return HttpResponse::message(409, QStringLiteral("The viewing session has ended."));
    QJsonObject body;
    request.jsonBody(&body);
    // Unlike the ticket, a missing qualityMode has no Balanced default: the empty name is unknown
    // and answers 400.
    const auto quality = AppliedQuality::ofMode(body.value(QStringLiteral("qualityMode")).toString());
    if (!quality)
        return HttpResponse::message(400, QStringLiteral("Unknown quality mode."));
    // The session keeps the new quality either way, so a peer started later by an offer takes it
    // from here. A running peer is changed at once.
    session->quality = *quality;
    if (session->peer)
        session->peer->setQuality(quality->maxWidth, quality->maxHeight, quality->targetFps);
    return HttpResponse::json(200, quality->toJson());
}

// Marks the session ended but leaves it in the map, so ownSession and session() still find it. The
// VM's viewer count drops only if a join had counted it, and never below zero.
void ViewingService::endAgentSide(ViewingSession &session)
{
    session.ended = true;
    session.pendingCandidates.clear();
    if (session.joined) {
        if (Workstation *workstation = m_estate.find(session.vmId))
            workstation->activeViewerCount = qMax(0, workstation->activeViewerCount - 1);
    }
    session.client = nullptr;
    // The peer is taken out of the session before it is stopped, and deleted later from the event
    // loop rather than at once.
    if (ViewingPeer *peer = session.peer) {
        session.peer = nullptr;
        peer->disconnect(this);
        peer->stop();
        peer->deleteLater();
    }
}

// Returns false for an unknown or already ended session. The client pointer is copied before
// endAgentSide clears it, so the joined console can still be told SessionEnded. The QPointer is
// null if that connection is gone.
bool ViewingService::endSession(const QString &sessionId)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end() || it->second->ended)
        return false;
    ViewingSession &session = *it->second;
    const QPointer<HubClient> client = session.client;
    endAgentSide(session);
    if (client && client->isReady())
        client->sendEvent(QStringLiteral("SessionEnded"), QJsonArray{session.id});
    return true;
}

void ViewingService::setTicketsRefused(const QString &vmId, bool refused)
{
    // Only tickets asked for later are affected; sessions already made keep running.
    refused ? void(m_refused.insert(vmId)) : void(m_refused.remove(vmId));
}

void ViewingService::setVideoFrozen(const QString &vmId, bool frozen)
{
    // The set is read by startPeer for peers made later, and every running peer on the VM is
    // changed now.
    frozen ? void(m_frozen.insert(vmId)) : void(m_frozen.remove(vmId));
    for (auto &[id, session] : m_sessions) {
        if (session->vmId == vmId && session->peer)
            session->peer->setFrozen(frozen);
    }
}

void ViewingService::setAnswerWithheld(const QString &vmId, bool withheld)
{
    withheld ? void(m_withheld.insert(vmId)) : void(m_withheld.remove(vmId));
    for (auto &[id, session] : m_sessions) {
        if (session->vmId == vmId && session->peer)
            session->peer->setAnswerWithheld(withheld);
    }
}

const ViewingSession *ViewingService::session(const QString &sessionId) const
{
    const auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

// Ended sessions are included, as endAgentSide never removes them.
QList<const ViewingSession *> ViewingService::sessionsOf(const QString &vmId) const
{
    QList<const ViewingSession *> found;
    for (const auto &[id, session] : m_sessions) {
        if (session->vmId == vmId)
            found.append(session.get());
    }
    return found;
}

// Only the connection that last joined or rejoined may use the session; after a rejoin the earlier
// connection's calls fail.
ViewingSession *ViewingService::joinedSession(HubClient &client, const QJsonValue &sessionId)
{
    const auto it = m_sessions.find(sessionId.toString());
    if (it == m_sessions.end() || it->second->ended || it->second->client != &client)
        return nullptr;
    return it->second.get();
}

// A new offer replaces any running peer. With no factory or no workstation the session stays
// without a peer, and ICE candidates keep queuing in pendingCandidates.
void ViewingService::startPeer(ViewingSession &session, const QString &offer)
{
    if (ViewingPeer *old = session.peer) {
        session.peer = nullptr;
        old->disconnect(this);
        old->stop();
        old->deleteLater();
    }
    const Workstation *workstation = m_estate.find(session.vmId);
    if (!m_peerFactory || !workstation) {
        qCWarning(lcDemo) << "no agent peer for viewing session" << session.id;
        return;
    }
    // Options are taken from the session as it is now. The codec stays at the options' default
    // unless the factory sets its own.
    ViewingPeerOptions options;
    options.workstationName = workstation->name;
    options.display = session.display;
    options.maxWidth = session.quality.maxWidth;
    options.maxHeight = session.quality.maxHeight;
    options.fps = session.quality.targetFps;
    options.sendAudio = session.consents.audio;
    options.expectInput = session.consents.remoteControl;
    std::unique_ptr<ViewingPeer> made = m_peerFactory(options);
    if (!made)
        return;
    ViewingPeer *peer = made.release();
    // The raw pointer is kept in the session and parented to the service, whose destructor or
    // endAgentSide deletes it.
    peer->setParent(this);
    session.peer = peer;
    const QString id = session.id;
    // The agent's messages go to whichever connection has joined the session by the time they arrive.
    const auto sendToConsole = [this, id](const QString &event, const QString &text) {
        const ViewingSession *current = this->session(id);
        if (current && !current->ended && current->client && current->client->isReady())
            current->client->sendEvent(event, QJsonArray{text});
    };
    connect(peer, &ViewingPeer::answerReady, this,
            [sendToConsole](const QString &sdp) { sendToConsole(QStringLiteral("Answer"), sdp); });
    connect(peer, &ViewingPeer::localCandidate, this, [sendToConsole](const QString &candidate) {
        sendToConsole(QStringLiteral("IceCandidate"), candidate);
    });
    // A failure is only logged; the session is not ended.
    connect(peer, &ViewingPeer::failed, this, [id](const QString &error) {
        qCWarning(lcDemo) << "agent peer of viewing session" << id << "failed:" << error;
    });
    // Frozen and withheld states are set before the offer, so they are in place before the peer
    // answers.
    peer->setFrozen(m_frozen.contains(session.vmId));
    peer->setAnswerWithheld(m_withheld.contains(session.vmId));
    peer->handleOffer(offer);
    // Candidates that arrived before this peer existed are replayed after the offer, and exchange
    // leaves the queue empty.
    for (const QString &candidate : std::exchange(session.pendingCandidates, {}))
        peer->addRemoteCandidate(candidate);
}

void ViewingService::addHubMethods(HubServer &hub)
{
    // Only the session's own administrator may join, with its token; a super administrator cannot
    // join another's session here. The viewer count rises only on the first join, and a later join
    // with the same token just moves the session to this connection.
    hub.addMethod(QStringLiteral("JoinViewingSession"), 2, [this](HubClient &client, const QJsonArray &args) {
        const auto it = m_sessions.find(args.at(0).toString());
        if (it == m_sessions.end() || it->second->ended || it->second->administratorId != client.owner().subject)
            return HubResult::failure(HubUnknownSession);
        ViewingSession &session = *it->second;
        if (args.at(1).toString() != session.token)
            return HubResult::failure(QStringLiteral("The session token is not valid."));
        if (!session.joined) {
            session.joined = true;
            if (Workstation *workstation = m_estate.find(session.vmId))
                ++workstation->activeViewerCount;
        }
        session.client = &client;
        return HubResult::ok();
    });
    // After a reconnect the new connection takes the session over; the token was spent on the first join.
    hub.addMethod(QStringLiteral("RejoinViewingSession"), 1, [this](HubClient &client, const QJsonArray &args) {
        // Needs an earlier successful join and the same owner, but no token.
        const auto it = m_sessions.find(args.at(0).toString());
        if (it == m_sessions.end() || it->second->ended || !it->second->joined ||
            it->second->administratorId != client.owner().subject)
            return HubResult::failure(HubUnknownSession);
        it->second->client = &client;
        return HubResult::ok();
    });
    hub.addMethod(QStringLiteral("SendOffer"), 2, [this](HubClient &client, const QJsonArray &args) {
        ViewingSession *session = joinedSession(client, args.at(0));
        if (!session)
            return HubResult::failure(HubUnknownSession);
        startPeer(*session, args.at(1).toString());
        return HubResult::ok();
    });
    hub.addMethod(QStringLiteral("SendIceCandidateToAgent"), 2, [this](HubClient &client, const QJsonArray &args) {
        ViewingSession *session = joinedSession(client, args.at(0));
        if (!session)
            return HubResult::failure(HubUnknownSession);
        // Without a peer yet, the candidate waits in pendingCandidates until startPeer replays it.
        if (session->peer)
            session->peer->addRemoteCandidate(args.at(1).toString());
        else
            session->pendingCandidates.append(args.at(1).toString());
        return HubResult::ok();
    });
    hub.addMethod(QStringLiteral("RequestStreamRecovery"), 1, [this](HubClient &client, const QJsonArray &args) {
        ViewingSession *session = joinedSession(client, args.at(0));
        if (!session)
            return HubResult::failure(HubUnknownSession);
        // Counted even when there is no peer to ask for a key frame.
        ++session->recoveryRequests;
        if (session->peer)
            session->peer->requestKeyFrame();
        return HubResult::ok();
    });
    // Chat and calls are answered simply: the employee acknowledges a message and takes every call.
    hub.addMethod(QStringLiteral("SendChatToAgent"), 2, [this](HubClient &client, const QJsonArray &args) {
        ViewingSession *session = joinedSession(client, args.at(0));
        if (!session)
            return HubResult::failure(HubUnknownSession);
        if (!session->consents.chat)
            return HubResult::failure(QStringLiteral("Chat is not available for this session."));
        // The reply goes only to the calling connection, echoing the text after "Got it: ".
        client.sendEvent(QStringLiteral("ChatMessage"),
                         QJsonArray{QStringLiteral("Got it: %1").arg(args.at(1).toString())});
        return HubResult::ok();
    });
    hub.addMethod(QStringLiteral("StartMicCall"), 1, [this](HubClient &client, const QJsonArray &args) {
        ViewingSession *session = joinedSession(client, args.at(0));
        if (!session)
            return HubResult::failure(HubUnknownSession);
        // The reply depends only on the microphone consent fixed at ticket time.
        client.sendEvent(session->consents.microphone ? QStringLiteral("MicCallAccepted")
                                                      : QStringLiteral("MicCallDeclined"),
                         QJsonArray{});
        return HubResult::ok();
    });
    hub.addMethod(QStringLiteral("EndMicCall"), 1, [this](HubClient &client, const QJsonArray &args) {
        if (!joinedSession(client, args.at(0)))
            return HubResult::failure(HubUnknownSession);
        // Answers MicCallEnded even if no call was started.
        client.sendEvent(QStringLiteral("MicCallEnded"), QJsonArray{});
        return HubResult::ok();
    });
}

} // namespace korvane::demo
