/*
 * Serves the administrator routes that register workstations, enrol their agents, issue and revoke
 * device certificates and keep an uninstall password per workstation, plus the installer's
 * unauthenticated redeem call. An administrator generates a single-use enrolment token, which is
 * kept only as its SHA-256 digest. The installer presents it to redeem, and redeemToken marks the
 * workstation enrolled and online. Certificates come from m_authority, and only their metadata
 * stays in m_certificates. visibleWorkstation is the shared gate for per-workstation routes:
 * sign-in first, then 404 for an unknown or hidden workstation, before any role check. Each change
 * is appended to the audit trail through audit.
 */
#include "demo/enrolment/enrolmentarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/logging.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace korvane::demo {

namespace {
const QString NotFound = QStringLiteral("Virtual machine not found.");

// Only these two roles may change things; other signed-in administrators can still read where no
// isManaging check follows.
bool isManaging(const Administrator &administrator)
{
    return administrator.role == QLatin1String("SuperAdministrator") ||
           administrator.role == QLatin1String("Administrator");
}

QByteArray digestOf(const QString &token)
{
    // Tokens are stored under this digest, so the plain token exists only in the response that
    // hands it out.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

QString randomToken()
{
    QByteArray bytes(32, '\0');
    // 32 bytes, filled as eight 32-bit words, become 43 base64url characters with the padding
    // dropped.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    // Example: randomHex(20) gives 40 upper-case hex characters, the shape of a real certificate
    // thumbprint, which the seeded certificates use.
    return QString::fromLatin1(raw.toHex().toUpper());
}

QJsonObject certificateJson(const DeviceCertificate &c)
{
    return {{QStringLiteral("id"), c.id},
            {QStringLiteral("virtualMachineId"), c.virtualMachineId},
            {QStringLiteral("thumbprint"), c.thumbprint},
            {QStringLiteral("status"), c.status},
            {QStringLiteral("issuedUtc"), isoUtc(c.issuedUtc)},
            {QStringLiteral("expiresUtc"), isoUtc(c.expiresUtc)}};
}

// A required text member of the registration, trimmed; nothing when it is missing or not text.
std::optional<QString> textMember(const QJsonObject &body, const char *name)
{
    // Any non-text value, including a number or null, counts as missing; text is trimmed, so
    // surrounding spaces never reach the checks or the stored fields.
    const QJsonValue value = body.value(QLatin1String(name));
    if (!value.isString())
        return std::nullopt;
    return value.toString().trimmed();
}
} // namespace

bool isTailscaleRange(const QString &address)
{
    // Each group is 0 or a number without leading zeros of up to three digits; the range is
    // checked below because the pattern still lets 256 to 999 through.
    static const QRegularExpression Shape(QStringLiteral("^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\."
                                                         "(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})$"));
    const auto match = Shape.match(address.trimmed());
    if (!match.hasMatch())
        return false;
    int groups[4];
    for (int i = 0; i < 4; ++i) {
        groups[i] = match.captured(i + 1).toInt();
        if (groups[i] > 255)
            return false;
    }
    return groups[0] == 100 && groups[1] >= 64 && groups[1] <= 127;
}

EnrolmentArea::EnrolmentArea(DemoContext &context) : m_context(context)
{
    // Seeding reads the estate, so it must already hold its workstations when this area is built.
    seed();
}

EnrolmentArea::~EnrolmentArea() = default;

QDateTime EnrolmentArea::now() const
{
    // m_now, when set, replaces the clock, letting token and certificate expiry be tested at
    // chosen times.
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void EnrolmentArea::seed()
{
    // The first hand-made workstation shows a certificate in each state and has an uninstall password;
    // the second has neither.
    if (m_context.estate.size() == 0)
        return;
    const Workstation &first = m_context.estate.at(0);
    const QDateTime at = now();
    auto seeded = [&](const QString &status, int issuedDaysAgo, int expiresInDays) {
        m_certificates.append({QUuid::createUuid().toString(QUuid::WithoutBraces), first.id, randomHex(20), status,
                               at.addDays(-issuedDaysAgo), at.addDays(expiresInDays)});
    };
    // Issued 30 days ago and expiring CertificateValidDays after that issue, so it is still
    // current.
    seeded(QStringLiteral("Active"), 30, CertificateValidDays - 30);
    seeded(QStringLiteral("Active"), 400, -35); // still marked active, but past its expiry
    // Revoked yet unexpired, to show revocation apart from expiry.
    seeded(QStringLiteral("Revoked"), 100, CertificateValidDays - 100);
    m_uninstallPasswords.insert(first.id, randomPassword(14));
}

void EnrolmentArea::addRoutes(Router &router)
{
    router.answer("POST", QStringLiteral("/api/vms"),
                  [this](const HttpRequest &r, const QStringList &) { return registerWorkstation(r); });
    router.answer("POST", QStringLiteral("/api/vms/{}/enrollment-tokens"),
                  [this](const HttpRequest &r, const QStringList &p) { return generateToken(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/agent/enroll"),
                  [this](const HttpRequest &r, const QStringList &) { return redeem(r); });
    router.answer("GET", QStringLiteral("/api/vms/{}/certificates"),
                  [this](const HttpRequest &r, const QStringList &p) { return listCertificates(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/vms/{}/certificates"),
                  [this](const HttpRequest &r, const QStringList &p) { return issueCertificate(r, p[0]); });
    router.answer("POST", QStringLiteral("/api/vms/certificates/{}/revoke"),
                  [this](const HttpRequest &r, const QStringList &p) { return revokeCertificate(r, p[0]); });
    router.answer("GET", QStringLiteral("/api/vms/{}/uninstall-password"),
                  [this](const HttpRequest &r, const QStringList &p) { return readUninstallPassword(r, p[0]); });
    router.answer("PUT", QStringLiteral("/api/vms/{}/uninstall-password"),
                  [this](const HttpRequest &r, const QStringList &p) { return writeUninstallPassword(r, p[0]); });
}

Workstation *EnrolmentArea::visibleWorkstation(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                                               Administrator **caller)
{
    // Sign-in failures return the refusal it fills in; `caller` is set only once an administrator
    // is found.
    Administrator *administrator = signedInAdministrator(m_context.auth, request, refusal);
    if (!administrator)
        return nullptr;
    *caller = administrator;
    Workstation *workstation = m_context.estate.find(id);
    // A workstation the caller may not see gets the same 404 as an unknown id, so its existence is
    // not revealed.
    if (!workstation || !Estate::isVisibleTo(*administrator, *workstation)) {
        *refusal = HttpResponse::message(404, NotFound);
        return nullptr;
    }
    return workstation;
}

void EnrolmentArea::audit(const Administrator *actor, const QString &type, const Workstation &workstation,
                          const QString &summary)
{
    AuditEvent event;
    event.type = type;
    // A null actor, as for the installer's redemption, leaves the actor fields empty.
    if (actor) {
        event.actorId = actor->id;
        event.actorEmail = actor->email;
        event.actorName = actor->displayName;
    }
    event.virtualMachineId = workstation.id;
    event.summary = summary;
    m_context.audit.append(event);
}

QString EnrolmentArea::nextCode() const
{
    // Starting at 1000 makes the first code VM-1001; a suffix that is not a number reads as 0 and
    // is ignored. Example: VM-1003 and VM-0999 give VM-1004.
    int highest = 1000;
    for (qsizetype i = 0; i < m_context.estate.size(); ++i) {
        const QString code = m_context.estate.at(i).vmCode;
        if (code.startsWith(QLatin1String("VM-")))
            highest = std::max(highest, code.mid(3).toInt());
    }
    return QStringLiteral("VM-%1").arg(highest + 1);
}

HttpResponse EnrolmentArea::registerWorkstation(const HttpRequest &request)
{
    HttpResponse refusal;
    Administrator *administrator = signedInAdministrator(m_context.auth, request, &refusal);
    if (!administrator)
        return refusal;
    if (!isManaging(*administrator))
        return forbidden(QStringLiteral("Only administrators can register virtual machines."));
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));

    const auto name = textMember(body, "name");
    const auto employee = textMember(body, "employeeName");
    const auto address = textMember(body, "tailscaleAddress");
    const auto department = textMember(body, "department");
    const auto system = textMember(body, "operatingSystem");
    const auto agent = textMember(body, "agentVersion");
    // Name, employee name and agent version must be non-empty text; department and operating
    // system need only be present as text and may be empty.
    if (!name || name->isEmpty())
        return HttpResponse::message(400, QStringLiteral("VM name is required."));
    if (!employee || employee->isEmpty())
        return HttpResponse::message(400, QStringLiteral("Employee name is required."));
    if (!address || address->isEmpty())
        return HttpResponse::message(400, QStringLiteral("Tailscale IP is required."));
    if (!isTailscaleRange(*address))
        return HttpResponse::message(400, QStringLiteral("Tailscale IP must be in the range 100.64.0.0/10."));
    if (!department || !system || !agent || agent->isEmpty())
        return HttpResponse::message(400, QStringLiteral("Department, operating system and agent version are required."));
    // displays is only checked for being an array when present; it is not copied into the
    // workstation.
    if (body.contains(QLatin1String("displays")) && !body.value(QLatin1String("displays")).isArray())
        return HttpResponse::message(400, QStringLiteral("displays must be an array."));
    // Names clash case-insensitively ("Desk-1" against "desk-1"), while addresses must match
    // exactly after trimming.
    for (qsizetype i = 0; i < m_context.estate.size(); ++i) {
        const Workstation &existing = m_context.estate.at(i);
        if (existing.name.compare(*name, Qt::CaseInsensitive) == 0)
            return HttpResponse::message(400, QStringLiteral("A VM named %1 already exists.").arg(existing.name));
        if (existing.tailscaleAddress == *address)
            return HttpResponse::message(
                400, QStringLiteral("%1 is already registered to %2.").arg(*address, existing.vmCode));
    }

    Workstation w;
    w.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    w.vmCode = nextCode();
    w.name = *name;
    w.employeeName = *employee;
    w.department = *department;
    w.organizationId = administrator->organizationId;
    w.tailscaleAddress = *address;
    w.operatingSystem = *system;
    w.agentVersion = *agent;
    // A new workstation starts as Connecting and Pending until an agent redeems a token for it.
    w.status = QStringLiteral("Connecting");
    w.enrollmentState = QStringLiteral("Pending");
    // The reference returned by add is used for the audit entry, the log and the response so they
    // all carry the stored id and code.
    const Workstation &added = m_context.estate.add(std::move(w));
    audit(administrator, QStringLiteral("ConfigurationChanged"), added,
          QStringLiteral("Registered VM %1 (%2)").arg(added.vmCode, added.name));
    qCInfo(lcDemo) << "registered workstation" << added.id;
    return HttpResponse::json(201, added.toJson());
}

HttpResponse EnrolmentArea::generateToken(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *administrator = nullptr;
    Workstation *workstation = visibleWorkstation(request, id, &refusal, &administrator);
    if (!workstation)
        return refusal;
    if (!isManaging(*administrator))
        return forbidden(QStringLiteral("Only administrators can enrol agents."));
    const QDateTime at = now();
    // Lapsed tokens are dropped as new ones are made.
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        if (it->expiresUtc <= at)
            it = m_tokens.erase(it);
        else
            ++it;
    }
    const QString token = randomToken();
    const QDateTime expires = at.addSecs(TokenLifetimeSeconds);
    // Earlier tokens for the same workstation stay valid alongside the new one until used or
    // lapsed.
    m_tokens.insert(digestOf(token), Token{workstation->id, expires, false});
    audit(administrator, QStringLiteral("ConfigurationChanged"), *workstation,
          QStringLiteral("Enrollment token generated for %1").arg(workstation->vmCode));
    qCInfo(lcDemo) << "enrollment token generated for workstation" << workstation->id;
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("token"), token},
                                               {QStringLiteral("expiresUtc"), isoUtc(expires)}});
}

EnrolmentArea::Redemption EnrolmentArea::redeemToken(const QString &virtualMachineId, const QString &token,
                                                     const QString &reportedAddress)
{
    // The checks run in a fixed order: unknown, already used, expired, bound to another
    // workstation, then workstation gone. The first failing one decides the result.
    const auto found = m_tokens.find(digestOf(token));
    if (found == m_tokens.end())
        return Redemption::UnknownToken;
    if (found->redeemed)
        return Redemption::AlreadyUsed;
    const QDateTime at = now();
    if (found->expiresUtc <= at)
        return Redemption::Expired;
    if (found->virtualMachineId != virtualMachineId)
        return Redemption::OtherWorkstation;
    Workstation *workstation = m_context.estate.find(virtualMachineId);
    if (!workstation)
        return Redemption::NoWorkstation;
    // Marked as used before the workstation changes, so a later call with the same token always
    // gets AlreadyUsed.
    found->redeemed = true;
    workstation->enrollmentState = QStringLiteral("Enrolled");
    workstation->status = QStringLiteral("Online");
    workstation->captureState = QStringLiteral("Capturing");
    workstation->lastSeenUtc = at;
    // The reported address is stored as given; the verified time is set only when it equals the
    // registered address exactly.
    if (!reportedAddress.isEmpty()) {
        workstation->reportedTailscaleAddresses = reportedAddress;
        if (reportedAddress == workstation->tailscaleAddress)
            workstation->tailscaleVerifiedUtc = at;
    }
    // Null actor because the installer, not an administrator, made this call.
    audit(nullptr, QStringLiteral("AgentStarted"), *workstation,
          QStringLiteral("Agent enrolled on %1").arg(workstation->vmCode));
    qCInfo(lcDemo) << "enrollment token redeemed for workstation" << workstation->id;
    // Subscribers see the workstation's new status straight away.
    m_context.publish(QStringLiteral("VmStatusChanged"), workstation->statusEvent(), workstation->id);
    return Redemption::Enrolled;
}

HttpResponse EnrolmentArea::redeem(const HttpRequest &request)
{
    // The installer's call: it carries no administrator's token, only the enrolment token.
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const QString id = body.value(QLatin1String("virtualMachineId")).toString();
    const QString token = body.value(QLatin1String("enrollmentToken")).toString();
    const QString address = body.value(QLatin1String("tailscaleAddress")).toString();
    // Every failed outcome becomes the same 401, so the caller cannot tell which check rejected
    // the token.
    if (redeemToken(id, token, address) != Redemption::Enrolled)
        return HttpResponse::message(401, QStringLiteral("The enrollment token is not valid, has expired or was already used."));
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("enrollmentState"), QStringLiteral("Enrolled")}});
}

HttpResponse EnrolmentArea::listCertificates(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *administrator = nullptr;
    const Workstation *workstation = visibleWorkstation(request, id, &refusal, &administrator);
    if (!workstation)
        return refusal;
    // Any administrator who can see the workstation may list its certificates; no role check
    // applies here.
    QList<const DeviceCertificate *> mine;
    for (const DeviceCertificate &c : std::as_const(m_certificates)) {
        if (c.virtualMachineId == workstation->id)
            mine.append(&c);
    }
    // Newest first; stable_sort keeps certificates issued at the same moment in the order they
    // were added.
    std::stable_sort(mine.begin(), mine.end(),
                     [](const DeviceCertificate *a, const DeviceCertificate *b) { return a->issuedUtc > b->issuedUtc; });
    QJsonArray list;
    for (const DeviceCertificate *c : std::as_const(mine))
        list.append(certificateJson(*c));
    return HttpResponse::json(200, list);
}

HttpResponse EnrolmentArea::issueCertificate(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *administrator = nullptr;
    const Workstation *workstation = visibleWorkstation(request, id, &refusal, &administrator);
    if (!workstation)
        return refusal;
    if (!isManaging(*administrator))
        return forbidden(QStringLiteral("Only administrators can issue device certificates."));
    QString error;
    const QDateTime at = now();
    // The workstation's code becomes the certificate's common name.
    const auto issued = m_authority.issue(workstation->vmCode, at, CertificateValidDays, &error);
    if (!issued) {
        qCWarning(lcDemo) << "device certificate for workstation" << workstation->id << "failed:" << error;
        return HttpResponse::message(500, QStringLiteral("The certificate could not be issued."));
    }
    // The record keeps the thumbprint and dates, not the PKCS#12 file or its password.
    m_certificates.append({QUuid::createUuid().toString(QUuid::WithoutBraces), workstation->id, issued->thumbprint,
                           QStringLiteral("Active"), at, issued->notAfter});
    audit(administrator, QStringLiteral("ConfigurationChanged"), *workstation,
          QStringLiteral("Device certificate %1 issued for %2").arg(issued->thumbprint.left(16), workstation->vmCode));
    qCInfo(lcDemo) << "device certificate" << m_certificates.last().id << "issued for workstation" << workstation->id;
    // The file and its password leave here once and are not kept.
    return HttpResponse::json(200, QJsonObject{
                                       {QStringLiteral("pfxBase64"), QString::fromLatin1(issued->pkcs12.toBase64())},
                                       {QStringLiteral("exportPassword"), issued->exportPassword},
                                   });
}

HttpResponse EnrolmentArea::revokeCertificate(const HttpRequest &request, const QString &certificateId)
{
    HttpResponse refusal;
    Administrator *administrator = signedInAdministrator(m_context.auth, request, &refusal);
    if (!administrator)
        return refusal;
    // The certificate is found before the role check, so an unknown certificate or one on a hidden
    // workstation gets 404 before a 403 is considered.
    const auto found = std::find_if(m_certificates.begin(), m_certificates.end(),
                                    [&](const DeviceCertificate &c) { return c.id == certificateId; });
    Workstation *workstation = found == m_certificates.end() ? nullptr : m_context.estate.find(found->virtualMachineId);
    // workstation is non-null only when found points at a certificate, so the dereferences below
    // are reached only for a real entry.
    if (!workstation || !Estate::isVisibleTo(*administrator, *workstation))
        return HttpResponse::message(404, QStringLiteral("Certificate not found."));
    if (!isManaging(*administrator))
        return forbidden(QStringLiteral("Only administrators can revoke device certificates."));
    // Revoking twice is refused, so each revocation is audited once.
    if (found->status == QLatin1String("Revoked"))
        return HttpResponse::message(400, QStringLiteral("This certificate is already revoked."));
    found->status = QStringLiteral("Revoked");
    audit(administrator, QStringLiteral("ConfigurationChanged"), *workstation,
          QStringLiteral("Device certificate %1 revoked for %2").arg(found->thumbprint.left(16), workstation->vmCode));
    qCInfo(lcDemo) << "device certificate" << found->id << "revoked";
    return HttpResponse::empty(204);
}

HttpResponse EnrolmentArea::readUninstallPassword(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *administrator = nullptr;
    const Workstation *workstation = visibleWorkstation(request, id, &refusal, &administrator);
    if (!workstation)
        return refusal;
    // Reading needs a Super Administrator; the Administrator role is not enough here.
    if (!administrator->isSuperAdministrator())
        return forbidden(QStringLiteral("Only a Super Administrator can see the uninstall password."));
    const auto found = m_uninstallPasswords.constFind(workstation->id);
    // A workstation with no password answers null rather than 404.
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("uninstallPassword"),
                                                found == m_uninstallPasswords.constEnd() ? QJsonValue(QJsonValue::Null)
                                                                                         : QJsonValue(*found)}});
}

HttpResponse EnrolmentArea::writeUninstallPassword(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *administrator = nullptr;
    const Workstation *workstation = visibleWorkstation(request, id, &refusal, &administrator);
    if (!workstation)
        return refusal;
    if (!administrator->isSuperAdministrator())
        return forbidden(QStringLiteral("Only a Super Administrator can change the uninstall password."));
    QJsonObject body;
    if (!request.jsonBody(&body) || !body.contains(QLatin1String("password")))
        return HttpResponse::message(400, QStringLiteral("password is required: a text, or null to remove it."));
    const QJsonValue value = body.value(QLatin1String("password"));
    // Null removes the password; the route still audits and answers 204 when none was set.
    if (value.isNull()) {
        m_uninstallPasswords.remove(workstation->id);
        audit(administrator, QStringLiteral("ConfigurationChanged"), *workstation,
              QStringLiteral("Uninstall password removed for %1").arg(workstation->vmCode));
        qCInfo(lcDemo) << "uninstall password removed for workstation" << workstation->id;
        return HttpResponse::empty(204);
    }
    const QString password = value.toString().trimmed();
    // toString gives empty text for a non-string value, so the explicit isString test reports that
    // case; the six-character minimum applies after trimming.
    if (!value.isString() || password.size() < 6)
        return HttpResponse::message(400, QStringLiteral("The uninstall password must be at least 6 characters."));
    m_uninstallPasswords.insert(workstation->id, password);
    audit(administrator, QStringLiteral("ConfigurationChanged"), *workstation,
          QStringLiteral("Uninstall password changed for %1").arg(workstation->vmCode));
    qCInfo(lcDemo) << "uninstall password changed for workstation" << workstation->id;
    return HttpResponse::empty(204);
}

} // namespace korvane::demo
