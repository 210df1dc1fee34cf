/*
 * Builds the complete demo server from one settings value: the organisation, the token service,
 * the estate and its records, the media store, the hub, the viewing service, each REST surface and
 * every area, all registered on one Router. Members are initialised in their declaration order, so
 * each object that takes a reference to an earlier one finds it already built. Plain HTTP requests
 * go to the router. WebSocket upgrades are checked by the hub and then handed to it. Events from
 * the simulation and from the areas pass through publish, which filters their recipients by
 * organisation.
 */
#include "demo/demoserver.h"

#include "demo/accessapi.h"
#include "demo/activity/activitysamples.h"
#include "demo/audittrail.h"
#include "demo/authapi.h"
#include "demo/frameapi.h"
#include "demo/hubserver.h"
#include "demo/logging.h"
#include "demo/media/mediaapi.h"
#include "demo/simulation.h"
#include "demo/ssoapi.h"
#include "demo/viewing/agentviewingpeer.h"
#include "demo/viewing/viewingservice.h"
#include "demo/workstationsapi.h"

#include <QJsonArray>
#include <QWebSocket>

namespace korvane::demo {

// Every initialiser here uses only members declared before it. The one exception is the SSO
// lambda, which calls baseUrl() and so reaches m_http, but only when the lambda runs later. The
// HubServer, simulation, HTTP server, viewing service and media store take this as their QObject
// parent.
DemoServer::DemoServer(DemoSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_organisation(std::make_unique<Organisation>(m_settings)),
      m_auth(std::make_unique<AuthService>(*m_organisation, m_settings)),
      m_router(std::make_unique<Router>()), m_authApi(std::make_unique<AuthApi>(*m_organisation, *m_auth)),
      m_ssoApi(std::make_unique<SsoApi>(*m_organisation, *m_auth, m_settings.ssoReturnUrl,
                                        [this] { return baseUrl(); })),
      m_estate(std::make_unique<Estate>(m_settings.workstationCount, m_settings.estateSeed,
                                        QDateTime::currentDateTimeUtc())),
      m_records(
          std::make_unique<EstateRecords>(EstateRecords::seed(*m_estate, QDateTime::currentDateTimeUtc()))),
      m_workstationsApi(std::make_unique<WorkstationsApi>(*m_auth, *m_estate, *m_records)),
      m_accessApi(std::make_unique<AccessApi>(*m_auth)),
      m_frameApi(std::make_unique<FrameApi>(*m_auth, *m_estate, *m_records, m_settings.dnsFilteringEnabled)),
      m_media(new MediaStore(this)), m_mediaApi(std::make_unique<MediaApi>(*m_auth, *m_estate, *m_media)),
      m_hub(new HubServer(*m_auth, this)),
      m_simulation(new AgentSimulation(
          *m_estate, m_settings.estateSeed,
          [this](const QString &event, const QJsonObject &argument, const Workstation &workstation) {
              // The simulation knows workstations, while publish takes an id. m_hub precedes
              // m_simulation, so the hub exists before any event can arrive.
              publish(event, argument, workstation.id);
          },
          this)),
      m_http(new HttpServer(this)), m_viewing(new ViewingService(*m_auth, *m_estate, this)),
      m_audit(std::make_unique<AuditTrail>())
{
    m_authApi->addRoutes(*m_router);
    m_ssoApi->addRoutes(*m_router);
    m_workstationsApi->addRoutes(*m_router);
    m_accessApi->addRoutes(*m_router);
    m_frameApi->addRoutes(*m_router);
    m_media->seed(*m_estate, QDateTime::currentDateTimeUtc());
    m_mediaApi->addRoutes(*m_router);
    // This is created in the body rather than the initialiser list so that it is constructed after
    // the seed call above.
    m_activity = std::make_unique<ActivitySamples>(*m_estate, *m_media, QDateTime::currentDateTimeUtc());
    // The context holds references to the members, and its publish captures this. It is kept in a
    // member so that it outlives the areas that receive it.
    m_context = std::make_unique<DemoContext>(DemoContext{
        m_settings, *m_organisation, *m_auth, *m_estate, *m_records, *m_media, *m_hub, *m_audit, *m_activity,
        [this](const QString &event, const QJsonObject &argument, const QString &virtualMachineId) {
            return publish(event, argument, virtualMachineId);
        }});
    // The area routes come after the built-in APIs and before the hub and viewing routes.
    m_areas = makeAreas(*m_context);
    for (const auto &area : m_areas)
        area->addRoutes(*m_router);
    m_hub->addRoutes(*m_router);
    m_viewing->addRoutes(*m_router);
    // This needs m_hub, which was built in the initialiser list.
    m_viewing->addHubMethods(*m_hub);
    m_viewing->setPeerFactory(AgentViewingPeer::factory());
    // Every plain request, whatever its path, goes to the router with its responder.
    m_http->setHandler([this](const HttpRequest &request, HttpResponder responder) {
        m_router->dispatch(request, responder);
    });
    // The hub decides which upgrade requests are accepted. Accepted sockets then reach it through
    // the signal connected below.
    m_http->setUpgradeCheck([this](const HttpRequest &request) { return m_hub->checkUpgrade(request); });
    connect(m_http, &HttpServer::webSocketConnected, m_hub, &HubServer::acceptWebSocket);
}

// After this body, the unique_ptr members are destroyed in reverse declaration order. The
// remaining QObject children, the HTTP server and the media store, are deleted later by the
// QObject base destructor.
DemoServer::~DemoServer()
{
    // Areas may hold timers and hub handlers: they go first.
    m_areas.clear();
    // Agent peers end before the hub and the estate they talk to.
    delete m_viewing;
    m_viewing = nullptr;
    // Nothing may be published while the estate goes away.
    delete m_simulation;
    m_simulation = nullptr;
    // The hub says goodbye to its clients while their sockets still exist.
    delete m_hub;
    m_hub = nullptr;
}

// An unknown id gives known false and an empty organisation id. Example: an Active administrator
// of the workstation's organisation gets the event, and one of another organisation does not,
// unless they are a Super Administrator. The status test comes first, so an administrator who is
// not Active never receives anything. The result is whatever broadcast returns.
int DemoServer::publish(const QString &event, const QJsonObject &argument, const QString &virtualMachineId)
{
    const Workstation *workstation = m_estate->find(virtualMachineId);
    // The values are captured by copy because the filter may be called for each connection.
    const QString organizationId = workstation ? workstation->organizationId : QString();
    const bool known = workstation != nullptr;
    return m_hub->broadcast(
        event, QJsonArray{argument}, [this, known, organizationId](const Principal &owner) {
            // A subject that names no administrator, such as an employee token's subject, is
            // skipped.
            const Administrator *administrator = m_organisation->administratorById(owner.subject);
            if (!administrator || administrator->status != QStringLiteral("Active"))
                return false;
            // An event about a workstation nobody knows (a test's) goes to the Super Administrators only.
            return administrator->isSuperAdministrator() ||
                   (known && administrator->organizationId == organizationId);
        });
}

// On failure *error is written, so callers must pass a non-null pointer. The simulation interval
// is set only after listening succeeds, so no simulated events start on a server that is not
// reachable.
bool DemoServer::start(QString *error)
{
    if (!m_http->listen(m_settings.port)) {
        *error = QStringLiteral("Cannot listen on 127.0.0.1:%1.").arg(m_settings.port);
        return false;
    }
    m_simulation->setInterval(m_settings.simulateIntervalMs);
    qCDebug(lcDemo) << "listening on" << baseUrl();
    return true;
}

// This asks the HTTP server rather than m_settings.port, whose value can be 0.
quint16 DemoServer::port() const
{
    return m_http->port();
}

QString DemoServer::baseUrl() const
{
    // The host is always loopback, matching the message in start().
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// The first line is always present. With quiet set, nothing follows it.
QString DemoServer::banner() const
{
    QString text = QStringLiteral("KorvaneTeam demo server listening on %1\n").arg(baseUrl());
    if (m_settings.quiet)
        return text;
    // Negative field widths left-align and pad, so "Administrator" fills 20 columns and each
    // address fills 32, lining up the columns.
    const auto line = [](const QString &label, const SeededLogin &login) {
        return QStringLiteral("  %1 %2  password: %3\n")
            .arg(label, -20)
            .arg(login.email, -32)
            .arg(login.password);
    };
    text +=
        QStringLiteral("Demo accounts (demo credentials, change them with --<account>-email/-password):\n");
    text += line(QStringLiteral("Super Administrator"), m_settings.superAdministrator);
    text += line(QStringLiteral("Administrator"), m_settings.administrator);
    text += line(QStringLiteral("Read-Only Monitor"), m_settings.monitor);
    text += line(QStringLiteral("Administrator + 2FA"), m_settings.secured);
    // An empty label padded to 20 places the secret under the address column of the line above.
    // The two-argument arg fills %2 and %3 at once.
    text += QStringLiteral("  %1 authenticator secret: %2  recovery code: %3\n")
                .arg(QString(), -20)
                .arg(m_settings.totpSecret, m_settings.recoveryCode);
    text += line(QStringLiteral("Restricted Admin"), m_settings.restricted);
    text += line(QStringLiteral("Employee"), m_settings.employee);
    text += QStringLiteral("Access tokens last %1 s; single sign-on returns to %2\n")
                .arg(m_settings.tokenLifetimeSeconds)
                .arg(m_settings.ssoReturnUrl);
    // With the defaults, the simulation text reads "act every 4000 ms"; an interval of 0 reads
    // "are off".
    text += QStringLiteral("Estate: %1 workstations (seed %2); simulated agents %3; DNS filtering %4\n")
                .arg(m_estate->size())
                .arg(m_settings.estateSeed)
                .arg(m_settings.simulateIntervalMs > 0
                         ? QStringLiteral("act every %1 ms").arg(m_settings.simulateIntervalMs)
                         : QStringLiteral("are off"))
                .arg(m_settings.dnsFilteringEnabled ? QStringLiteral("on") : QStringLiteral("off"));
    return text;
}

} // namespace korvane::demo
