/*
 * Serves the administrator-account endpoints over the demo context's organisation and audit trail.
 * The constructor fixes three tenants and adds a handful of extra accounts; addRoutes binds each
 * path to a handler. Every handler except organisations first calls superAdministrator, which
 * yields the signed-in Super Administrator or fills the refusal to send back. Changes then edit
 * the organisation's Administrator records directly. create, resetPassword, disable and reactivate
 * each record an audit event naming actor and subject.
 */
#include "demo/administration/administrationarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/organisation.h"
#include "demo/router.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace korvane::demo {

namespace {

// Role and status texts that the handlers below compare with Administrator fields.
const QString SuperAdministrator = QStringLiteral("SuperAdministrator");
const QString Active = QStringLiteral("Active");
const QString Disabled = QStringLiteral("Disabled");
const QString Locked = QStringLiteral("Locked");

// The create call sends the role as a number.
QString roleOfCode(const QJsonValue &code)
{
    // Anything that is not a JSON number, such as the string "1", yields the empty role, which
    // create rejects.
    if (!code.isDouble())
        return {};
    // A non-integral number such as 1.5 makes toInt return the -1 default, so it too gives no
    // role.
    switch (code.toInt(-1)) {
    case 0:
        return SuperAdministrator;
    case 1:
        return QStringLiteral("Administrator");
    case 2:
        return QStringLiteral("ReadOnlyMonitor");
    default:
        return {};
    }
}

HttpResponse badRequest(const QString &text)
{
    return HttpResponse::message(400, text);
}

HttpResponse notFound()
{
    return HttpResponse::message(404, QStringLiteral("Administrator not found."));
}

} // namespace

AdministrationArea::AdministrationArea(DemoContext &context) : m_context(context)
{
    m_tenants = {
        {QStringLiteral("org-headquarters"), QStringLiteral("Headquarters")},
        {QStringLiteral("org-lisbon"), QStringLiteral("Lisbon Office")},
        {QStringLiteral("org-remote"), QStringLiteral("Remote Team")},
    };
    // A fuller list of accounts: one locked, one disabled, one that never signed in, and a few more.
    Organisation &organisation = m_context.organisation;
    // One timestamp serves every seeded account, so their creation and last-login times are
    // relative to the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Nobody signs in with these accounts: each gets a password nobody knows.
    const auto unknownPassword = [] {
        // Two random 64-bit values written in base 36 and joined; addAdministrator receives this
        // as the password.
        return QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                                   QByteArray::number(QRandomGenerator::system()->generate64(), 36));
    };
    struct Seed {
        const char *name;
        const char *email;
        const char *role;
        const char *status;
        const char *tenant;
        int lastLoginHoursAgo; // < 0: never
    };
    // An empty tenant leaves the account unplaced, which place() requires of Super Administrators.
    const Seed seeds[] = {
        {"Helena Brandt", "helena.brandt@korvane.example", "Administrator", "Locked", "org-lisbon", 400},
        {"Oskar Lindqvist", "oskar.lindqvist@korvane.example", "ReadOnlyMonitor", "Disabled", "org-headquarters", 900},
        {"Amara Okafor", "amara.okafor@korvane.example", "Administrator", "Active", "org-remote", -1},
        {"Jonas Weber", "jonas.weber@korvane.example", "ReadOnlyMonitor", "Active", "org-lisbon", 30},
        {"Sofia Marques", "sofia.marques@korvane.example", "Administrator", "Active", "org-lisbon", 5},
        {"Kenji Watanabe", "kenji.watanabe@korvane.example", "SuperAdministrator", "Active", "", 50},
        {"Leila Haddad", "leila.haddad@korvane.example", "ReadOnlyMonitor", "Active", "", 200},
    };
    for (const Seed &seed : seeds) {
        // Accounts whose e-mail already exists are left untouched, so no duplicate is added and
        // the existing account keeps its status.
        if (organisation.administratorByEmail(QString::fromUtf8(seed.email)))
            continue;
        Administrator &added =
            organisation.addAdministrator(QString::fromUtf8(seed.name), QString::fromUtf8(seed.email),
                                          QString::fromUtf8(seed.role), unknownPassword(), QString::fromUtf8(seed.tenant));
        // The status is set after adding and overrides whatever addAdministrator gave the new
        // account.
        added.status = QString::fromUtf8(seed.status);
        added.createdUtc = now.addDays(-120);
        // A negative hours value leaves lastLoginUtc unset, showing an account that never signed
        // in.
        if (seed.lastLoginHoursAgo >= 0)
            added.lastLoginUtc = now.addSecs(-qint64(seed.lastLoginHoursAgo) * 3600);
    }
}

void AdministrationArea::addRoutes(Router &router)
{
    // Each {} segment of a path is captured into the string list, so p.first() in the handlers
    // below is the id from the path.
    router.answer("GET", QStringLiteral("/api/administrators"),
                  [this](const HttpRequest &r, const QStringList &) { return list(r); });
    router.answer("POST", QStringLiteral("/api/administrators"),
                  [this](const HttpRequest &r, const QStringList &) { return create(r); });
    router.answer("POST", QStringLiteral("/api/administrators/{}/reset-password"),
                  [this](const HttpRequest &r, const QStringList &p) { return resetPassword(r, p.first()); });
    router.answer("DELETE", QStringLiteral("/api/administrators/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return disable(r, p.first()); });
    router.answer("POST", QStringLiteral("/api/administrators/{}/reactivate"),
                  [this](const HttpRequest &r, const QStringList &p) { return reactivate(r, p.first()); });
    router.answer("PUT", QStringLiteral("/api/organizations/administrators/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return place(r, p.first()); });
    router.answer("GET", QStringLiteral("/api/organizations"),
                  [this](const HttpRequest &r, const QStringList &) { return organisations(r); });
}

Administrator *AdministrationArea::superAdministrator(const HttpRequest &request, HttpResponse *refusal)
{
    Administrator *actor = signedInAdministrator(m_context.auth, request, refusal);
    // A null actor means signedInAdministrator has already filled the refusal; only a signed-in
    // account that is not a Super Administrator gets the 403 here.
    if (actor && !actor->isSuperAdministrator()) {
        *refusal = forbidden(QStringLiteral("Only Super Administrators manage administrators."));
        return nullptr;
    }
    return actor;
}

void AdministrationArea::audit(const Administrator &actor, const QString &type, const Administrator &subject)
{
    // The subject is recorded by e-mail in the summary and by id in the details.
    AuditEvent event;
    event.type = type;
    event.actorId = actor.id;
    event.actorEmail = actor.email;
    event.actorName = actor.displayName;
    event.summary = subject.email;
    event.details = {{QStringLiteral("administratorId"), subject.id}};
    m_context.audit.append(event);
}

HttpResponse AdministrationArea::list(const HttpRequest &request)
{
    HttpResponse refusal;
    if (!superAdministrator(request, &refusal))
        return refusal;
    QJsonArray accounts;
    // Lists every account, whatever its status or tenant.
    for (const Administrator &administrator : m_context.organisation.administrators())
        accounts.append(administrator.toJson());
    return HttpResponse::json(200, accounts);
}

HttpResponse AdministrationArea::create(const HttpRequest &request)
{
    HttpResponse refusal;
    Administrator *actor = superAdministrator(request, &refusal);
    if (!actor)
        return refusal;
    QJsonObject body;
    // A body that is not a JSON object is refused before any field is read.
    if (!request.jsonBody(&body))
        return badRequest(QStringLiteral("The request body must be a JSON object."));
    const QString displayName = body.value(QStringLiteral("displayName")).toString().trimmed();
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    const QString password = body.value(QStringLiteral("temporaryPassword")).toString();
    const QString role = roleOfCode(body.value(QStringLiteral("role")));
    // The checks run in this order, so a request with several problems reports only the first.
    if (displayName.isEmpty())
        return badRequest(QStringLiteral("A display name is required."));
    // The e-mail check asks only for an '@'; "a@" passes.
    if (!email.contains(QLatin1Char('@')))
        return badRequest(QStringLiteral("A valid e-mail address is required."));
    if (role.isEmpty())
        return badRequest(QStringLiteral("The role must be 0, 1 or 2."));
    // Length counts UTF-16 code units, with 8 as the minimum.
    if (password.size() < 8)
        return badRequest(QStringLiteral("The temporary password must have at least 8 characters."));
    // Duplicates are found by e-mail before anything is added, giving 409 instead of a second
    // account.
    if (m_context.organisation.administratorByEmail(email))
        return HttpResponse::message(409, QStringLiteral("An administrator with this e-mail already exists."));
    // Adding may move the accounts in memory: the actor is found again afterwards.
    const QString actorId = actor->id;
    // New accounts start with no tenant; place() assigns one later.
    const Administrator added = m_context.organisation.addAdministrator(displayName, email, role, password, {});
    audit(*m_context.organisation.administratorById(actorId), QStringLiteral("AdministratorCreated"), added);
    const QJsonObject answer = added.toJson();
    return HttpResponse::json(201, answer);
}

HttpResponse AdministrationArea::resetPassword(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *actor = superAdministrator(request, &refusal);
    if (!actor)
        return refusal;
    // The id comes from the path; an unknown one yields 404 before the body is read.
    Administrator *subject = m_context.organisation.administratorById(id);
    if (!subject)
        return notFound();
    QJsonObject body;
    // A missing or malformed body leaves body empty, so the password reads as empty and the length
    // check below refuses it.
    request.jsonBody(&body);
    const QString password = body.value(QStringLiteral("newPassword")).toString();
    if (password.size() < 8)
        return badRequest(QStringLiteral("The new password must have at least 8 characters."));
    subject->password = PasswordHash::make(password);
    audit(*actor, QStringLiteral("AdministratorPasswordReset"), *subject);
    return HttpResponse::empty(204);
}

HttpResponse AdministrationArea::disable(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *actor = superAdministrator(request, &refusal);
    if (!actor)
        return refusal;
    Administrator *subject = m_context.organisation.administratorById(id);
    if (!subject)
        return notFound();
    // Self-disabling is refused first, so a Super Administrator cannot shut out their own account
    // this way.
    if (subject->id == actor->id)
        return badRequest(QStringLiteral("You cannot disable your own account."));
    // Locked accounts are not Active either, so they also get 409.
    if (subject->status != Active)
        return HttpResponse::message(409, QStringLiteral("Only an active account can be disabled."));
    if (subject->isSuperAdministrator()) {
        // The count includes the subject. With two active Super Administrators it is 2 and the
        // disable goes ahead; with one it is 1 and the request is refused.
        int activeSupers = 0;
        for (const Administrator &a : m_context.organisation.administrators())
            activeSupers += a.isSuperAdministrator() && a.status == Active ? 1 : 0;
        if (activeSupers <= 1)
            return badRequest(QStringLiteral("The last Super Administrator cannot be disabled."));
    }
    // Its access tokens stop working at once: every check reads the account's status.
    subject->status = Disabled;
    audit(*actor, QStringLiteral("AdministratorDisabled"), *subject);
    return HttpResponse::empty(204);
}

HttpResponse AdministrationArea::reactivate(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *actor = superAdministrator(request, &refusal);
    if (!actor)
        return refusal;
    Administrator *subject = m_context.organisation.administratorById(id);
    if (!subject)
        return notFound();
    // Only Disabled goes back to Active; a Locked account gets 409 here.
    if (subject->status != Disabled)
        return HttpResponse::message(409, QStringLiteral("Only a disabled account can be re-enabled."));
    subject->status = Active;
    audit(*actor, QStringLiteral("AdministratorEnabled"), *subject);
    return HttpResponse::empty(204);
}

HttpResponse AdministrationArea::place(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    if (!superAdministrator(request, &refusal))
        return refusal;
    Administrator *subject = m_context.organisation.administratorById(id);
    if (!subject)
        return notFound();
    QJsonObject body;
    // The key must be present; sending it as null is how an administrator is unassigned.
    if (!request.jsonBody(&body) || !body.contains(QStringLiteral("organizationId")))
        return badRequest(QStringLiteral("organizationId is required (null to unassign)."));
    const QJsonValue value = body.value(QStringLiteral("organizationId"));
    if (!value.isNull() && !value.isString())
        return badRequest(QStringLiteral("organizationId must be a text or null."));
    // A JSON null converts to an empty string, which skips the tenant lookup and clears the
    // placement.
    const QString organizationId = value.toString();
    // A non-empty id must match one of the three tenants fixed in the constructor.
    if (!organizationId.isEmpty() &&
        std::none_of(m_tenants.cbegin(), m_tenants.cend(), [&](const Tenant &t) { return t.id == organizationId; }))
        return badRequest(QStringLiteral("Unknown organisation."));
    // Super Administrators may only be unassigned, never placed in a tenant.
    if (subject->isSuperAdministrator() && !organizationId.isEmpty())
        return badRequest(QStringLiteral("Super Administrators are cross-tenant."));
    subject->organizationId = organizationId;
    return HttpResponse::empty(204);
}

HttpResponse AdministrationArea::organisations(const HttpRequest &request)
{
    HttpResponse refusal;
    // Any signed-in administrator may read the tenant list, not only Super Administrators.
    if (!signedInAdministrator(m_context.auth, request, &refusal))
        return refusal;
    QJsonArray list;
    for (const Tenant &tenant : m_tenants)
        list.append(QJsonObject{{QStringLiteral("id"), tenant.id}, {QStringLiteral("name"), tenant.name}});
    return HttpResponse::json(200, list);
}

} // namespace korvane::demo
