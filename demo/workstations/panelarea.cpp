/*
 * Serves three administrator actions on one workstation (disconnecting it, setting its Tailscale
 * address and dismissing its identity warning) plus the agent check-in that verifies the address
 * or raises that warning. Each HTTP handler first goes through target, which signs the caller in,
 * hides workstations outside their scope as 404 and then checks the role. Each then changes the
 * workstation in the shared estate, writes an audit event and publishes a hub event to consoles.
 * The warning is shared state: checkIn raises or replaces it, and setAddress and dismiss stamp its
 * dismissedUtc and publish the same VmTailscaleMismatch event.
 */
#include "demo/workstations/panelarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/logging.h"
#include "demo/organisation.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace korvane::demo {

// Sent in the 409 body so a client can tell a stale warning apart from other conflicts.
const QString WorkstationPanelArea::WarningChangedCode = QStringLiteral("TailscaleMismatchChanged");

namespace {

const QString SuperAdministrator = QStringLiteral("SuperAdministrator");
const QString AdministratorRole = QStringLiteral("Administrator");

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

// 100.64.0.0/10, four decimal numbers without leading zeros.
bool isTailscaleAddress(const QString &text)
{
    // The pattern allows one to three digits per part with no leading zero; the loop below checks
    // each part's range.
    static const QRegularExpression shape(QStringLiteral("^(0|[1-9]\\d{0,2})\\.(0|[1-9]\\d{0,2})\\."
                                                         "(0|[1-9]\\d{0,2})\\.(0|[1-9]\\d{0,2})$"));
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255)
            return false;
    }
    const int second = match.captured(2).toInt();
    return match.captured(1) == QLatin1String("100") && second >= 64 && second <= 127;
}

QStringList addressesOf(const QString &list)
{
    QStringList addresses;
    for (const QString &piece : list.split(QLatin1Char(','))) {
        if (!piece.trimmed().isEmpty())
            addresses.append(piece.trimmed());
    }
    return addresses;
}

} // namespace

WorkstationPanelArea::WorkstationPanelArea(DemoContext &context) : m_context(context) {}

void WorkstationPanelArea::addRoutes(Router &router)
{
    router.answer("POST", QStringLiteral("/api/vms/{}/disconnect"),
                  [this](const HttpRequest &r, const QStringList &p) { return disconnect(r, p[0]); });
    router.answer("PUT", QStringLiteral("/api/vms/{}/tailscale-address"),
                  [this](const HttpRequest &r, const QStringList &p) { return setAddress(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/vms/{}/tailscale-mismatch/dismiss"),
                  [this](const HttpRequest &r, const QStringList &p) { return dismiss(r, p[0]); });
}

Workstation *WorkstationPanelArea::target(const HttpRequest &request, const QString &id, const QStringList &roles,
                                          const QString &refusedText, HttpResponse *refusal,
                                          Administrator **caller)
{
    // Checks run in order: a sign-in refusal, then 404 for a missing or out-of-scope workstation,
    // then 403 for the role. So a caller lacking the role only learns of workstations in their own
    // scope. On a null return refusal is filled; caller is set once sign-in succeeds.
    Administrator *administrator = signedInAdministrator(m_context.auth, request, refusal);
    if (!administrator)
        return nullptr;
    *caller = administrator;
    Workstation *workstation = m_context.estate.find(id);
    // A workstation the caller cannot see does not exist for them.
    if (!workstation || !Estate::isVisibleTo(*administrator, *workstation)) {
        *refusal = HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
        return nullptr;
    }
    if (!roles.contains(administrator->role)) {
        *refusal = forbidden(refusedText);
        return nullptr;
    }
    return workstation;
}

void WorkstationPanelArea::audit(const QString &type, const Administrator &actor, const QString &virtualMachineId,
                                 const QString &summary, const HttpRequest &request)
{
    AuditEvent e;
    e.type = type;
    e.virtualMachineId = virtualMachineId;
    e.summary = summary;
    e.actorId = actor.id;
    e.actorEmail = actor.email;
    e.actorName = actor.displayName;
    // sourceAddress records the header text as sent, or the loopback address when the header is
    // absent.
    const QByteArray forwarded = request.header("x-forwarded-for");
    e.details.insert(QStringLiteral("sourceAddress"),
                     forwarded.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(forwarded));
    m_context.audit.append(std::move(e));
}

HttpResponse WorkstationPanelArea::disconnect(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    Workstation *w = target(request, id, {SuperAdministrator},
                            QStringLiteral("Only a Super Administrator can disconnect a machine."), &refusal, &caller);
    if (!w)
        return refusal;
    // The live readings are cleared so an offline record shows no stale capture or usage;
    // lastSeenUtc is kept.
    w->status = QStringLiteral("Offline");
    w->captureState.clear();
    w->captureDetail.clear();
    w->cpuPercent.reset();
    w->memoryPercent.reset();
    qCInfo(lcDemo) << "workstation disconnected:" << id << "by" << caller->id;
    audit(QStringLiteral("ConnectionLost"), *caller, id, QStringLiteral("Agent disconnected by an administrator"),
          request);
    m_context.publish(QStringLiteral("VmStatusChanged"), w->statusEvent(), id);
    return HttpResponse::empty(204);
}

HttpResponse WorkstationPanelArea::setAddress(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    Workstation *w = target(request, id, {SuperAdministrator},
                            QStringLiteral("Only a Super Administrator can change a VM's Tailscale IP."), &refusal,
                            &caller);
    if (!w)
        return refusal;
    QJsonObject body;
    // A missing body, a body that is not JSON and a non-string value all get the same 400.
    if (!request.jsonBody(&body) || !body.value(QStringLiteral("tailscaleAddress")).isString())
        return HttpResponse::message(400, QStringLiteral("tailscaleAddress is required."));
    const QString address = body.value(QStringLiteral("tailscaleAddress")).toString().trimmed();
    if (!isTailscaleAddress(address)) {
        return HttpResponse::message(
            400, QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)."));
    }
    // The whole estate is scanned, whatever the caller's scope. Re-sending the workstation's
    // current address passes because its own id is skipped.
    for (qsizetype i = 0; i < m_context.estate.size(); ++i) {
        const Workstation &other = m_context.estate.at(i);
        if (other.id != w->id && other.tailscaleAddress == address) {
            return HttpResponse::message(
                409, QStringLiteral("%1 is already registered to %2.").arg(address, other.name));
        }
    }
    const QString previous = w->tailscaleAddress;
    w->tailscaleAddress = address;
    // The old verification was of another address: the next check-in from this one verifies again.
    w->tailscaleVerifiedUtc = QDateTime();
    // A warning about this very address has been answered: the computer there is this workstation.
    if (w->warning && !w->warning->dismissedUtc.isValid() && addressesOf(w->warning->addresses).contains(address)) {
        w->warning->dismissedUtc = now();
        m_context.publish(QStringLiteral("VmTailscaleMismatch"), w->identityWarningEvent(), id);
    }
    qCInfo(lcDemo) << "tailscale address changed:" << id << "by" << caller->id;
    // "(none)" stands in the summary when no address was registered before.
    audit(QStringLiteral("TailscaleAddressChanged"), *caller, id,
          QStringLiteral("Tailscale IP changed from %1 to %2")
              .arg(previous.isEmpty() ? QStringLiteral("(none)") : previous, address),
          request);
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("tailscaleAddress"), address}});
}

HttpResponse WorkstationPanelArea::dismiss(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    Workstation *w = target(request, id, {SuperAdministrator, AdministratorRole},
                            QStringLiteral("Only an administrator can dismiss this warning."), &refusal, &caller);
    if (!w)
        return refusal;
    QJsonObject body;
    // A body that is missing or not JSON, or a time that is absent or unparsable, all end as an
    // invalid time and the 400 below.
    const QDateTime at = request.jsonBody(&body)
                             ? QDateTime::fromString(body.value(QStringLiteral("mismatchedTailscaleUtc")).toString(),
                                                     Qt::ISODateWithMs)
                             : QDateTime();
    if (!at.isValid())
        return HttpResponse::message(400, QStringLiteral("mismatchedTailscaleUtc must be an ISO-8601 time."));
    // Only the warning the administrator read may be dismissed; a newer one must be seen first.
    if (!w->warning || w->warning->raisedUtc.toMSecsSinceEpoch() != at.toMSecsSinceEpoch()) {
        return HttpResponse::json(
            409, QJsonObject{{QStringLiteral("message"),
                              QStringLiteral("The warning changed since you opened it. Review the new warning.")},
                             {QStringLiteral("code"), WarningChangedCode}});
    }
    // A second dismissal of the same warning still answers 204 but writes no audit entry and sends
    // no event.
    if (!w->warning->dismissedUtc.isValid()) {
        w->warning->dismissedUtc = now();
        qCInfo(lcDemo) << "identity warning dismissed:" << id << "by" << caller->id;
        audit(QStringLiteral("TailscaleMismatchDismissed"), *caller, id,
              QStringLiteral("Tailscale binding warning dismissed"), request);
        m_context.publish(QStringLiteral("VmTailscaleMismatch"), w->identityWarningEvent(), id);
    }
    return HttpResponse::empty(204);
}

// Returns false only for an unknown id. When the registered address is among those reported, the
// address is verified, a status event is sent and any existing warning is left as it is.
bool WorkstationPanelArea::checkIn(const QString &id, const QString &reportedAddresses)
{
    Workstation *w = m_context.estate.find(id);
    if (!w)
        return false;
    const QStringList reported = addressesOf(reportedAddresses);
    w->reportedTailscaleAddresses = reported.join(QStringLiteral(", "));
    w->lastSeenUtc = now();
    if (!w->tailscaleAddress.isEmpty() && reported.contains(w->tailscaleAddress)) {
        w->tailscaleVerifiedUtc = now();
        m_context.publish(QStringLiteral("VmStatusChanged"), w->statusEvent(), id);
        return true;
    }
    w->warning = IdentityWarning{now(),
                                 w->tailscaleAddress.isEmpty() ? QStringLiteral("NotRegistered")
                                 : reported.isEmpty()          ? QStringLiteral("NotReported")
                                                               : QStringLiteral("Mismatch"),
                                 w->reportedTailscaleAddresses, false, QDateTime()};
    m_context.publish(QStringLiteral("VmTailscaleMismatch"), w->identityWarningEvent(), id);
    return true;
}

} // namespace korvane::demo
