/*
 * Serves the employee portal's HTTP endpoints: self-registration, password reset and change,
 * profile and avatar, activity summaries, breaks and consents. Every signed-in endpoint resolves
 * the caller through EmployeeSessions, then reaches their data through workstationOf, which links
 * an employee to the workstation whose employeeAccountId holds their id. Break start and end and
 * consent changes are passed on to the callbacks installed by setAgents. Reset tokens are issued
 * and pending accounts approved from outside, through issueResetToken and approve.
 */
#include "demo/portal/portalapi.h"

#include "demo/activity/activitysamples.h"
#include "demo/workstations.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QMap>

namespace korvane::demo {

namespace {

// Shared by every handler whose body does not parse as a JSON object; saveAvatar also answers it
// for a body without avatarUrl.
const QString NotJson = QStringLiteral("The request body must be a JSON object.");

HttpResponse badRequest(const QString &text)
{
    return HttpResponse::message(400, text);
}

QString trimmedText(const QJsonObject &body, const char *name)
{
    // A missing or non-text key yields an empty string, so required fields are tested with isEmpty
    // after trimming.
    return body.value(QLatin1String(name)).toString().trimmed();
}

bool plausibleEmail(const QString &email)
{
    // Only the first '@' counts: it must be neither first nor last, and no space may appear
    // anywhere. "a@b" passes; "@b", "a@" and "a b@c" fail.
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1 && !email.contains(QLatin1Char(' '));
}

QJsonObject breakJson(const BreakPeriod &period)
{
    // endedUtc comes out as null while the break is still open.
    return {{QStringLiteral("startedUtc"), isoUtc(period.startedUtc)},
            {QStringLiteral("plannedDurationSeconds"), period.plannedSeconds},
            {QStringLiteral("endedUtc"), timeOrNull(period.endedUtc)}};
}

int intQuery(const HttpRequest &request, const char *name, bool *ok)
{
    // ok turns false when the parameter is missing or not a whole number.
    return request.query.queryItemValue(QLatin1String(name)).toInt(ok);
}

} // namespace

PortalApi::PortalApi(DemoContext &context)
    : m_organisation(context.organisation), m_estate(context.estate), m_activity(context.activity),
      m_sessions(context.organisation, context.auth)
{
    // Seeding runs at construction, so the extra accounts exist before any route is answered.
    seedAccounts(context.settings);
}

void PortalApi::seedAccounts(const DemoSettings &settings)
{
    // Beside the seeded employee: a new starter who still has a temporary password, an account created
    // without a name, and a self-registration waiting for approval. All share the employee's password.
    auto add = [&](const char *id, const char *name, const char *email, const char *status, bool mustChange) {
        // Ids already present are left alone, so seeding over existing data adds no duplicates.
        if (m_organisation.employeeById(QLatin1String(id)))
            return;
        Employee e;
        e.id = QLatin1String(id);
        e.displayName = QString::fromUtf8(name);
        e.email = QLatin1String(email);
        e.status = QLatin1String(status);
        e.mustChangePassword = mustChange;
        e.password = PasswordHash::make(settings.employee.password);
        m_organisation.employees().append(e);
    };
    add("emp-2", "Jonas Becker", "new.starter@korvaneteam.example", "Active", true);
    add("emp-3", "", "unnamed@korvaneteam.example", "Active", false);
    add("emp-4", "Ravi Menon", "pending@korvaneteam.example", "PendingApproval", false);
}

void PortalApi::addRoutes(Router &router)
{
    // Adapts handlers that take only the request; the consent route is registered separately
    // because it needs the path argument.
    auto route = [&](const char *method, const char *path, HttpResponse (PortalApi::*handler)(const HttpRequest &)) {
        router.answer(method, QLatin1String(path),
                      [this, handler](const HttpRequest &r, const QStringList &) { return (this->*handler)(r); });
    };
    route("POST", "/api/employee/auth/register", &PortalApi::registerAccount);
    route("POST", "/api/employee/auth/reset-password", &PortalApi::resetPassword);
    route("GET", "/api/employee/me", &PortalApi::me);
    route("PUT", "/api/employee/me", &PortalApi::saveProfile);
    route("PUT", "/api/employee/me/avatar", &PortalApi::saveAvatar);
    route("POST", "/api/employee/change-password", &PortalApi::changePassword);
    route("POST", "/api/employee/logout", &PortalApi::signOut);
    route("GET", "/api/employee/summary", &PortalApi::summary);
    route("GET", "/api/employee/calendar", &PortalApi::calendar);
    route("GET", "/api/employee/breaks/active", &PortalApi::activeBreak);
    route("POST", "/api/employee/breaks/start", &PortalApi::startBreak);
    route("POST", "/api/employee/breaks/end", &PortalApi::endBreak);
    // The captured kind is checked in setConsent, which answers 404 for kinds it does not know.
    router.answer("PUT", QStringLiteral("/api/employee/consent/{}"),
                  [this](const HttpRequest &r, const QStringList &args) { return setConsent(r, args.value(0)); });
}

void PortalApi::setAgents(Agents agents)
{
    // Replaces all callbacks at once; a callback left empty makes breaks answer 503 and makes
    // consent changes go unannounced.
    m_agents = std::move(agents);
}

QString PortalApi::issueResetToken(const QString &email, int lifetimeSeconds)
{
    // An unknown email issues nothing and returns an empty string.
    const Employee *employee = m_organisation.employeeByEmail(email);
    return employee ? m_sessions.issueResetToken(employee->id, lifetimeSeconds) : QString();
}

bool PortalApi::approve(const QString &email)
{
    Employee *employee = m_organisation.employeeByEmail(email);
    // Only a pending account can be approved; an unknown email or any other status returns false
    // and changes nothing.
    if (!employee || employee->status != QStringLiteral("PendingApproval"))
        return false;
    employee->status = QStringLiteral("Active");
    return true;
}

Workstation *PortalApi::workstationOf(const Employee &employee) const
{
    // The first workstation linked to this employee wins; null when none is linked, which handlers
    // treat as no data or refuse.
    for (qsizetype i = 0; i < m_estate.size(); ++i) {
        if (m_estate.at(i).employeeAccountId == employee.id)
            return &m_estate.at(i);
    }
    return nullptr;
}

HttpResponse PortalApi::registerAccount(const HttpRequest &request)
{
    QJsonObject body;
    if (!request.jsonBody(&body))
        return badRequest(NotJson);
    const QString email = trimmedText(body, "email");
    const QString name = trimmedText(body, "displayName");
    const QString code = trimmedText(body, "vmCode");
    const QString password = body.value(QStringLiteral("password")).toString();
    // Checks run in this order, so a request with several problems reports the first: name, email,
    // password length, an address already used by an employee or administrator, then the
    // workstation code.
    if (name.isEmpty())
        return badRequest(QStringLiteral("Enter your full name."));
    if (!plausibleEmail(email))
        return badRequest(QStringLiteral("Enter a valid email address."));
    if (password.size() < MinimumPasswordLength)
        return badRequest(QStringLiteral("Your password must be at least 12 characters."));
    if (m_organisation.employeeByEmail(email) || m_organisation.administratorByEmail(email))
        return HttpResponse::message(409, QStringLiteral("An account with this email already exists."));
    Workstation *workstation = nullptr;
    // Codes compare case-insensitively. An empty code skips the loop, leaving workstation null and
    // giving 400; if two workstations share a code, the last one wins.
    for (qsizetype i = 0; i < m_estate.size() && !code.isEmpty(); ++i) {
        if (m_estate.at(i).vmCode.compare(code, Qt::CaseInsensitive) == 0)
            workstation = &m_estate.at(i);
    }
    if (!workstation)
        return badRequest(QStringLiteral("That workstation code is not known. Check it with your administrator."));
    if (!workstation->employeeAccountId.isEmpty())
        return HttpResponse::message(409, QStringLiteral("That workstation already has an employee account."));

    Employee e;
    // The id comes from the count plus one: with four employees it is "emp-5", and if that is
    // taken, 'x' is appended until free, giving "emp-5x".
    e.id = QStringLiteral("emp-%1").arg(m_organisation.employees().size() + 1);
    while (m_organisation.employeeById(e.id))
        e.id += QLatin1Char('x');
    e.displayName = name;
    e.email = email;
    e.jobTitle = trimmedText(body, "jobTitle");
    // employeeOf refuses any status but Active, so the new account cannot sign in until approve is
    // called.
    e.status = QStringLiteral("PendingApproval");
    e.password = PasswordHash::make(password);
    m_organisation.employees().append(e);
    // The workstation is claimed now, while the account is still pending, so a second registration
    // with the same code gets 409.
    workstation->employeeAccountId = e.id;
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("message"),
                          QStringLiteral("Thanks! Your account is waiting for an administrator's approval.")}});
}

HttpResponse PortalApi::resetPassword(const HttpRequest &request)
{
    QJsonObject body;
    if (!request.jsonBody(&body))
        return badRequest(NotJson);
    const QString token = body.value(QStringLiteral("token")).toString();
    const QString password = body.value(QStringLiteral("newPassword")).toString();
    static const QString Invalid = QStringLiteral("This reset link is invalid or has expired.");
    // This only checks that the token exists; expiry is decided when it is redeemed below.
    if (!m_sessions.resetTokenKnown(token))
        return badRequest(Invalid);
    // The length is checked before the link is spent, so a too-short try can be repeated.
    if (password.size() < MinimumPasswordLength)
        return badRequest(QStringLiteral("Your password must be at least 12 characters."));
    // Redeeming removes the token whether or not it has expired, so an expired link is refused now
    // and every later try fails at the known-token check.
    Employee *employee = m_organisation.employeeById(m_sessions.redeemResetToken(token));
    if (!employee)
        return badRequest(Invalid);
    employee->password = PasswordHash::make(password);
    // A successful reset also satisfies a pending forced change of a temporary password.
    employee->mustChangePassword = false;
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Password reset.")}});
}

HttpResponse PortalApi::me(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    return employee ? HttpResponse::json(200, employee->toJson()) : refusal;
}

HttpResponse PortalApi::saveProfile(const HttpRequest &request)
{
    HttpResponse refusal;
    Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return badRequest(NotJson);
    const QString name = trimmedText(body, "displayName");
    if (name.isEmpty())
        return badRequest(QStringLiteral("Your name cannot be empty."));
    // Limits after trimming: name 120, job title 120, phone 40 characters; nothing is saved unless
    // all three fit.
    if (name.size() > 120 || trimmedText(body, "jobTitle").size() > 120 || trimmedText(body, "phone").size() > 40)
        return badRequest(QStringLiteral("One of the fields is too long."));
    employee->displayName = name;
    employee->jobTitle = trimmedText(body, "jobTitle");
    employee->phone = trimmedText(body, "phone");
    return HttpResponse::json(200, employee->toJson());
}

QString avatarProblem(const QJsonValue &avatarUrl)
{
    // An empty result means accepted. A JSON null passes here, and saveAvatar then stores the
    // empty text toString gives for null, clearing the picture.
    if (avatarUrl.isNull())
        return {};
    static const QString NotAnImage = QStringLiteral("The picture must be a JPEG, PNG or WebP image.");
    const QString text = avatarUrl.toString();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // A value that is not a string, or has no comma between header and data, is refused.
    if (!avatarUrl.isString() || comma < 0)
        return NotAnImage;
    const QString head = text.left(comma);
    static const QStringList Accepted = {QStringLiteral("data:image/jpeg;base64"), QStringLiteral("data:image/png;base64"),
                                         QStringLiteral("data:image/webp;base64")};
    // The header must equal one of three data-URL prefixes exactly, so other types, extra
    // parameters or different case fail.
    if (!Accepted.contains(head))
        return NotAnImage;
    // A cheap bound before decoding: 512 KB of bytes is about 683 KB of base64 text, so text
    // longer than 700 KB from the comma on cannot fit and is refused without being decoded.
    if (text.size() - comma > 700 * 1024)
        return QStringLiteral("The picture is larger than 512 KB.");
    // Abort mode refuses any invalid base64 character instead of skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > 512 * 1024)
        return NotAnImage;
    QBuffer buffer;
    buffer.setData(*decoded);
    QImageReader reader(&buffer);
    // The header must give a valid size of at most 2048 by 2048 pixels, and the whole image must
    // then decode.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 2048 || size.height() > 2048 || reader.read().isNull())
        return NotAnImage;
    return {};
}

HttpResponse PortalApi::saveAvatar(const HttpRequest &request)
{
    HttpResponse refusal;
    Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body) || !body.contains(QStringLiteral("avatarUrl")))
        return badRequest(NotJson);
    const QJsonValue avatar = body.value(QStringLiteral("avatarUrl"));
    if (const QString problem = avatarProblem(avatar); !problem.isEmpty())
        return badRequest(problem);
    // The full data URL text is stored, header included.
    employee->avatarUrl = avatar.toString();
    return HttpResponse::json(200, employee->toJson());
}

HttpResponse PortalApi::changePassword(const HttpRequest &request)
{
    HttpResponse refusal;
    Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return badRequest(NotJson);
    const QString current = body.value(QStringLiteral("currentPassword")).toString();
    const QString next = body.value(QStringLiteral("newPassword")).toString();
    // The current password is verified first, so a wrong one is reported before any rule on the
    // new one.
    if (!employee->password.matches(current))
        return badRequest(QStringLiteral("Your current password is not correct."));
    if (next.size() < MinimumPasswordLength)
        return badRequest(QStringLiteral("Your new password must be at least 12 characters."));
    // Compared as plain text, since the hash cannot be compared with the new password.
    if (next == current)
        return badRequest(QStringLiteral("Choose a password different from the current one."));
    employee->password = PasswordHash::make(next);
    employee->mustChangePassword = false;
    return HttpResponse::json(200, employee->toJson());
}

HttpResponse PortalApi::signOut(const HttpRequest &request)
{
    // Needs no valid session and always answers 204; signOut ignores an empty token.
    m_sessions.signOut(request.bearerToken());
    return HttpResponse::empty(204);
}

HttpResponse PortalApi::summary(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    bool ok = false;
    const int days = intQuery(request, "days", &ok);
    // days must parse and lie between 1 and 366.
    if (!ok || days < 1 || days > 366)
        return badRequest(QStringLiteral("days must be between 1 and 366."));
    // The last `days` UTC days, today included.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // days = 1 starts at today's 00:00 UTC; days = 7 starts six days earlier at 00:00 UTC.
    const QDateTime from(now.date().addDays(1 - days), QTime(0, 0), Qt::UTC);
    qint64 productive = 0, neutral = 0, unproductive = 0, unknown = 0;
    QHash<QString, qint64> byApplication;
    // With no linked workstation every total is zero and the list is empty, still with 200.
    if (const Workstation *w = workstationOf(*employee)) {
        for (const ActivitySample &s : m_activity.between(w->id, from, now)) {
            // Negative durations count as zero.
            const qint64 seconds = qMax(0, s.durationSeconds);
            // Any category other than the three named, empty included, counts as unknown, so the
            // four totals always add up to totalSeconds.
            if (s.category == QStringLiteral("Productive"))
                productive += seconds;
            else if (s.category == QStringLiteral("Neutral"))
                neutral += seconds;
            else if (s.category == QStringLiteral("Unproductive"))
                unproductive += seconds;
            else
                unknown += seconds;
            // Samples without an application name count in the category totals but not in the
            // list.
            if (!s.applicationName.isEmpty())
                byApplication[s.applicationName] += seconds;
        }
    }
    QList<QPair<QString, qint64>> apps(byApplication.keyValueBegin(), byApplication.keyValueEnd());
    // Longest time first; ties go by name ascending, so equal totals keep a fixed order across
    // calls.
    std::sort(apps.begin(), apps.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QJsonArray top;
    // Every application is listed; the list is not cut to a fixed length.
    for (const auto &[name, seconds] : apps)
        top.append(QJsonObject{{QStringLiteral("applicationName"), name}, {QStringLiteral("totalSeconds"), seconds}});
    return HttpResponse::json(200, QJsonObject{
                                       {QStringLiteral("totalSeconds"), productive + neutral + unproductive + unknown},
                                       {QStringLiteral("productiveSeconds"), productive},
                                       {QStringLiteral("neutralSeconds"), neutral},
                                       {QStringLiteral("unproductiveSeconds"), unproductive},
                                       {QStringLiteral("unknownSeconds"), unknown},
                                       {QStringLiteral("topApplications"), top},
                                   });
}

HttpResponse PortalApi::calendar(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    bool yearOk = false, monthOk = false;
    const int year = intQuery(request, "year", &yearOk);
    const int month = intQuery(request, "month", &monthOk);
    // Both must parse, the month must be 1 to 12 and the year 2000 to 2100, so QDate below always
    // gets a real first day.
    if (!yearOk || !monthOk || month < 1 || month > 12 || year < 2000 || year > 2100)
        return badRequest(QStringLiteral("year and month must name a calendar month."));
    const QDate first(year, month, 1);
    const QDateTime from(first, QTime(0, 0), Qt::UTC);
    const QDateTime to(first.addMonths(1), QTime(0, 0), Qt::UTC);
    QMap<QDate, qint64> perDay;
    if (const Workstation *w = workstationOf(*employee)) {
        // The window runs from the month's first midnight UTC to one millisecond before the next
        // month's, and samples are grouped by the UTC date they were captured on.
        for (const ActivitySample &s : m_activity.between(w->id, from, to.addMSecs(-1)))
            perDay[s.capturedUtc.toUTC().date()] += qMax(0, s.durationSeconds);
    }
    QJsonArray days;
    for (auto it = perDay.constBegin(); it != perDay.constEnd(); ++it) {
        // QMap keeps the dates ascending; a date whose samples add up to zero seconds is left out.
        if (it.value() > 0)
            days.append(QJsonObject{{QStringLiteral("date"), it.key().toString(Qt::ISODate)},
                                    {QStringLiteral("totalSeconds"), it.value()}});
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("days"), days}});
}

HttpResponse PortalApi::activeBreak(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    const Workstation *w = workstationOf(*employee);
    // Null when the employee has no workstation or the workstation has no open break.
    const BreakPeriod *open = w ? w->openBreak() : nullptr;
    // No break is an empty answer, as the server sends it.
    return open ? HttpResponse::json(200, breakJson(*open)) : HttpResponse::empty(200);
}

HttpResponse PortalApi::startBreak(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return badRequest(NotJson);
    const QJsonValue planned = body.value(QStringLiteral("plannedDurationSeconds"));
    const int seconds = planned.toInt(-1);
    // toInt(-1) gives -1 for a value that is not a number; the planned length must be 60 to 14400
    // seconds, so 90 minutes (5400) passes.
    if (!planned.isDouble() || seconds < 60 || seconds > 4 * 3600)
        return badRequest(QStringLiteral("A break lasts between 1 minute and 4 hours."));
    const Workstation *w = workstationOf(*employee);
    if (!w)
        return badRequest(QStringLiteral("Your account is not linked to a workstation."));
    // Only one break can be open at a time.
    if (w->openBreak())
        return HttpResponse::message(409, QStringLiteral("You are already on a break."));
    // A missing callback or a refusal from it gives 503; on success the callback is expected to
    // have opened the break, which is dereferenced for the answer.
    if (!m_agents.startBreak || !m_agents.startBreak(w->id, seconds))
        return HttpResponse::message(503, QStringLiteral("Breaks are not available right now."));
    return HttpResponse::json(200, breakJson(*w->openBreak()));
}

HttpResponse PortalApi::endBreak(const HttpRequest &request)
{
    HttpResponse refusal;
    const Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    const Workstation *w = workstationOf(*employee);
    // Both an unlinked account and a workstation with no open break answer 409.
    if (!w || !w->openBreak())
        return HttpResponse::message(409, QStringLiteral("You are not on a break."));
    if (!m_agents.endBreak || !m_agents.endBreak(w->id))
        return HttpResponse::message(503, QStringLiteral("Breaks are not available right now."));
    return HttpResponse::empty(204);
}

HttpResponse PortalApi::setConsent(const HttpRequest &request, const QString &kind)
{
    HttpResponse refusal;
    Employee *employee = m_sessions.employeeOf(request, &refusal);
    if (!employee)
        return refusal;
    // Maps the path's kind to its consent field; an unknown kind is refused with 404 before the
    // body is read.
    QDateTime *field = kind == QStringLiteral("audio")            ? &employee->audioConsentUtc
                       : kind == QStringLiteral("remote-control") ? &employee->remoteControlConsentUtc
                       : kind == QStringLiteral("microphone")     ? &employee->microphoneConsentUtc
                                                                  : nullptr;
    if (!field)
        return HttpResponse::message(404, QStringLiteral("No such consent."));
    QJsonObject body;
    if (!request.jsonBody(&body) || !body.value(QStringLiteral("granted")).isBool())
        return badRequest(QStringLiteral("granted must be true or false."));
    const bool granted = body.value(QStringLiteral("granted")).toBool();
    // The time changes only when the state flips: granting an already granted consent keeps its
    // first time, and withdrawing resets it to invalid.
    if (granted != field->isValid())
        *field = granted ? QDateTime::currentDateTimeUtc() : QDateTime();
    // The agents get all three current flags on every call, even when nothing changed, but only
    // for an employee with a workstation and when a callback is set.
    if (const Workstation *w = workstationOf(*employee); w && m_agents.consentsChanged)
        m_agents.consentsChanged(w->id, employee->audioConsentUtc.isValid(),
                                 employee->remoteControlConsentUtc.isValid(), employee->microphoneConsentUtc.isValid());
    return HttpResponse::json(200, employee->toJson());
}

} // namespace korvane::demo
