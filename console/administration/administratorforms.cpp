/*
 * Two dialog forms check typed input, post it to the server through an ApiClient coroutine, and
 * report busy, done and error state to QML through signals. In each form, submit() runs the
 * administration rules and starts send() only when they pass. send() and clear() both bump a
 * generation counter, so a reply that arrives after clear() or after a newer send is ignored. The
 * add form creates the account, emits created(), and then places it through placeAdministrator
 * when a scoped role has an organisation, keeping a failed placement apart from a failed create.
 * The reset form posts one new password for one administrator id.
 */
#include "console/administration/administratorforms.h"

#include "console/administration/administratorsviewmodel.h"
#include "console/administration/adminrules.h"
#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace korvane {

AddAdministratorForm::AddAdministratorForm(QObject *parent) : QObject(parent) {}

void AddAdministratorForm::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void AddAdministratorForm::setRole(const QString &role)
{
    if (m_role == role)
        return;
    // m_role must be stored before the check below, because organisationChoosable() reads it; in
    // the other order, switching to SuperAdministrator would keep the old organisation.
    m_role = role;
    // A Super Administrator is cross-tenant: nothing chosen before stays chosen.
    if (!organisationChoosable())
        setOrganizationId({});
    Q_EMIT roleChanged();
}

void AddAdministratorForm::setOrganizationId(const QString &organizationId)
{
    // Any id is turned into an empty string while the role is SuperAdministrator, so a write from
    // the drop-down cannot scope a super administrator; the signal fires only if the stored value
    // actually changes.
    const QString effective = organisationChoosable() ? organizationId : QString();
    if (m_organizationId == effective)
        return;
    m_organizationId = effective;
    Q_EMIT organizationIdChanged();
}

bool AddAdministratorForm::organisationChoosable() const
{
    // Only the exact string "SuperAdministrator" turns the choice off; every other role, including
    // an empty or unknown one, allows it.
    return m_role != QLatin1String("SuperAdministrator");
}

QStringList AddAdministratorForm::roleGrants() const
{
    return administration::roleGrants(m_role);
}

QString AddAdministratorForm::roleGrantsText() const
{
    QStringList lines;
    // Each grant becomes a "• " line and the lines are joined by newlines; an unknown role has no
    // grants, so the text is empty.
    for (const QString &grant : administration::roleGrants(m_role))
        lines.append(QStringLiteral("• ") + grant);
    return lines.join(QLatin1Char('\n'));
}

QString AddAdministratorForm::placementNote() const
{
    return administration::placementNote(m_role);
}

void AddAdministratorForm::submit()
{
    // A second submit while a request is out, or after success, does nothing until clear() resets
    // m_done.
    if (m_busy || m_done)
        return;
    const auto errors = administration::checkNewAdministrator(m_displayName, m_email, m_password);
    // The errors are set before the early return so that every failing field shows at once; each
    // new attempt also clears the earlier call error.
    setErrors(errors.name, errors.email, errors.password, {});
    if (errors.any())
        return;
    // The task runs on its own after submit() returns and works on by-value copies; the name and
    // email go trimmed, the password as typed.
    send(m_displayName.trimmed(), m_email.trimmed(), m_role, m_password, m_organizationId, m_organizationName);
}

QCoro::Task<> AddAdministratorForm::send(QString displayName, QString email, QString role, QString password,
                                         QString organizationId, QString organizationName)
{
    if (!m_api)
        co_return;
    // The number taken here is compared after each await; a clear() or a later send in between
    // makes it stale.
    const quint64 generation = ++m_generation;
    m_busy = true;
    Q_EMIT stateChanged();
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("displayName"), displayName},
                           {QStringLiteral("role"), administration::roleCode(role)},
                           {QStringLiteral("temporaryPassword"), password}};
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // This clears only the coroutine's copy; the request body still holds the password until it is
    // reset after the reply.
    password.clear();
    QPointer<AddAdministratorForm> self(this);
    // A separate guarded copy of the client lets the placement step below check that the client
    // still exists after the first await.
    QPointer<ApiClient> api = m_api;
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/administrators"), options);
    options.body.reset();
    // Nothing may be touched if the form was destroyed; a stale generation means the user cleared
    // the form or sent again.
    if (!self || generation != m_generation)
        co_return;
    const auto account = readObject(response, CreateFallback, {QStringLiteral("id")});
    if (!account.ok()) {
        m_busy = false;
        // Field errors are kept and only the call error is set; the typed inputs stay so the user
        // can retry.
        setErrors(m_nameError, m_emailError, m_passwordError, account.error.message);
        Q_EMIT stateChanged();
        co_return;
    }
    // The account exists now, whatever happens to its placement.
    Q_EMIT created();
    QString placementFailure;
    // The role and organisation tested here are the ones captured when the request was sent, not
    // the current fields.
    if (!organizationId.isEmpty() && role != QLatin1String("SuperAdministrator") && api) {
        const QString id = account.value->value(QLatin1String("id")).toString();
        const ApiResponse placed = co_await placeAdministrator(api, id, organizationId);
        // The second await needs the same destruction and staleness check as the first.
        if (!self || generation != m_generation)
            co_return;
        if (!placed.ok())
            placementFailure = QStringLiteral("Not placed in %1: %2")
                                   .arg(organizationName.isEmpty() ? organizationId : organizationName,
                                        boundedText(readErrorMessage(placed, PlaceFallback)));
    }
    // The server's displayName is preferred; the trimmed name that was sent is the default,
    // bounded to 200 characters.
    const QString shownName = boundedText(account.value->value(QLatin1String("displayName")).toString(displayName), 200);
    m_successText = QStringLiteral("%1 now has %2 access. They must change their password on first login.")
                        .arg(shownName, administration::roleLabel(role));
    m_placementFailure = placementFailure;
    // The typed password is dropped only on success; after a failed create it stays for a retry.
    m_password.clear();
    m_busy = false;
    m_done = true;
    Q_EMIT fieldsChanged();
    Q_EMIT stateChanged();
}

void AddAdministratorForm::clear()
{
    // Bumping the generation discards any reply still in flight, and resetting m_busy lets
    // submit() start again at once.
    ++m_generation;
    m_displayName.clear();
    m_email.clear();
    m_password.clear();
    m_role = QStringLiteral("ReadOnlyMonitor");
    m_organizationId.clear();
    m_organizationName.clear();
    m_successText.clear();
    m_placementFailure.clear();
    m_busy = false;
    m_done = false;
    // Every field changed, so every signal is emitted, including the error signal through
    // setErrors.
    setErrors({}, {}, {}, {});
    Q_EMIT fieldsChanged();
    Q_EMIT roleChanged();
    Q_EMIT organizationIdChanged();
    Q_EMIT stateChanged();
}

void AddAdministratorForm::setErrors(const QString &name, const QString &email, const QString &password,
                                     const QString &call)
{
    m_nameError = name;
    m_emailError = email;
    m_passwordError = password;
    m_errorText = call;
    // This is emitted even when all four texts are unchanged.
    Q_EMIT errorsChanged();
}

ResetPasswordForm::ResetPasswordForm(QObject *parent) : QObject(parent) {}

void ResetPasswordForm::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void ResetPasswordForm::submit()
{
    if (m_busy || m_done)
        return;
    // The error is emitted before the early return so it shows; an empty text means the passwords
    // may be sent.
    m_errorText = administration::checkNewPassword(m_newPassword, m_confirmPassword);
    Q_EMIT stateChanged();
    if (!m_errorText.isEmpty())
        return;
    send(m_administratorId, m_newPassword);
}

QCoro::Task<> ResetPasswordForm::send(QString administratorId, QString password)
{
    if (!m_api)
        co_return;
    // The generation guards this request the same way as in the add form.
    const quint64 generation = ++m_generation;
    m_busy = true;
    Q_EMIT stateChanged();
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("newPassword"), password}}).toJson(QJsonDocument::Compact);
    password.clear();
    const QString path = QStringLiteral("/api/administrators/%1/reset-password")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(administratorId)));
    QPointer<ResetPasswordForm> self(this);
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    options.body.reset();
    if (!self || generation != m_generation)
        co_return;
    m_busy = false;
    if (response.ok()) {
        m_done = true;
        // Both passwords are dropped only after the server accepts the reset.
        m_newPassword.clear();
        m_confirmPassword.clear();
        Q_EMIT fieldsChanged();
    } else {
        // The inputs stay, so the user can correct and try again.
        m_errorText = boundedText(readErrorMessage(response, Fallback));
    }
    Q_EMIT stateChanged();
}

void ResetPasswordForm::clear()
{
    // The bumped generation makes send() ignore any reply that is still pending.
    ++m_generation;
    m_administratorId.clear();
    m_newPassword.clear();
    m_confirmPassword.clear();
    m_errorText.clear();
    m_busy = false;
    m_done = false;
    Q_EMIT fieldsChanged();
    Q_EMIT stateChanged();
}

} // namespace korvane
