/*
 * Drives the sign-in screen for QML by turning property changes and invokable calls into coroutine
 * calls on a SignInService, and feeding results back as properties and signals. start() must run
 * first, once both context and client are set: it builds the service, pre-fills the remembered
 * e-mail and either finishes a single sign-on return or loads the connection list. The run*
 * coroutines each keep a QPointer to the model and stop after an await if it was destroyed. The
 * busy flags block overlapping requests, and every change to the view, code step or busy flag
 * emits textsOfStateChanged so the title, subtitle and button text are read again.
 */
#include "console/auth/signinviewmodel.h"

#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"

#include <QUrlQuery>
#include <QVariantMap>

namespace korvane::auth {

SignInViewModel::SignInViewModel(QObject *parent) : QObject(parent) {}

SignInViewModel::~SignInViewModel() = default;

void SignInViewModel::setContext(WindowContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    // The service was built from the previous context's store, so it is dropped whenever the
    // context changes.
    m_service.reset();
    Q_EMIT contextChanged();
}

void SignInViewModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    // The service wraps the previous client, so it is dropped here as well.
    m_service.reset();
    Q_EMIT apiChanged();
}

QVariantList SignInViewModel::connections() const
{
    // Each connection becomes a map with "id" and "displayName" keys, in the service's order, so
    // QML can read it without the C++ type.
    QVariantList list;
    for (const SsoConnection &connection : m_connections)
        list.append(QVariantMap{{QStringLiteral("id"), connection.id},
                                {QStringLiteral("displayName"), connection.displayName}});
    return list;
}

QString SignInViewModel::title() const
{
    if (m_view == QLatin1String("forgot"))
        return QStringLiteral("Reset your password");
    return m_codeStep ? QStringLiteral("Verify it's you") : QStringLiteral("Welcome back");
}

QString SignInViewModel::subtitle() const
{
    if (m_view == QLatin1String("forgot"))
        return QStringLiteral("We'll email a one-time reset link to your employee account.");
    return m_codeStep ? QStringLiteral("Enter the code from your authenticator app.")
                      : QStringLiteral("Sign in to your workspace");
}

QString SignInViewModel::submitText() const
{
    if (m_view == QLatin1String("forgot"))
        return m_busy ? QStringLiteral("Sending…") : QStringLiteral("Send reset link");
    if (m_codeStep)
        return m_busy ? QStringLiteral("Verifying…") : QStringLiteral("Verify");
    return m_busy ? QStringLiteral("Signing in…") : QStringLiteral("Sign In");
}

void SignInViewModel::start()
{
    // Returning early without setting m_started lets QML call start() again once the missing
    // context or client has been set.
    if (m_started || !m_context || !m_api)
        return;
    m_started = true;
    m_service = std::make_unique<SignInService>(m_api, m_context->store());

    const QString remembered = m_context->settings() ? m_context->settings()->value(LocalSettings::RememberedEmail)
                                                     : QString();
    // A non-empty remembered address also ticks the remember box, so signing in again keeps it
    // stored.
    m_emailPrefilled = !remembered.isEmpty();
    m_remember = m_emailPrefilled;
    m_email = remembered;
    Q_EMIT emailChanged();
    Q_EMIT rememberChanged();
    // The notice goes in the info text, so it stays visible while the fields are empty.
    if (m_sessionExpired)
        setTexts({}, ExpiredNotice);

    const QString sso = m_context->location()->queryValue(QStringLiteral("sso"));
    // Only the values "success" and "error" count as a return; anything else, or no parameter,
    // just loads the connections.
    if (sso == QLatin1String("success") || sso == QLatin1String("error"))
        runSingleSignOnReturn(sso);
    else
        runLoadConnections();
}

void SignInViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    // submitText depends on m_busy, so the text-of-state properties have to be read again.
    Q_EMIT textsOfStateChanged();
}

void SignInViewModel::setSsoBusy(bool busy)
{
    if (m_ssoBusy == busy)
        return;
    m_ssoBusy = busy;
    Q_EMIT ssoBusyChanged();
}

void SignInViewModel::setTexts(QString error, QString info)
{
    m_error = std::move(error);
    m_info = std::move(info);
    Q_EMIT textsChanged();
}

void SignInViewModel::showView(const QString &view)
{
    // Names other than "signin" and "forgot" are ignored and leave the texts untouched.
    if (view != QLatin1String("signin") && view != QLatin1String("forgot"))
        return;
    // The texts are cleared even when the view does not change, so pressing the current view's
    // link removes a stale message.
    setTexts({}, {});
    if (m_view == view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
    Q_EMIT textsOfStateChanged();
}

void SignInViewModel::submit()
{
    // Before start() there is no service, so submissions are ignored, as they are while a request
    // is running.
    if (m_busy || !m_service)
        return;
    if (m_view == QLatin1String("forgot"))
        runPasswordReset();
    else
        runSubmit();
}

void SignInViewModel::rememberEmail()
{
    LocalSettings *settings = m_context ? m_context->settings() : nullptr;
    if (!settings)
        return;
    // The address is stored trimmed; unticking the box removes the stored value instead of writing
    // an empty one.
    if (m_remember)
        settings->setValue(LocalSettings::RememberedEmail, m_email.trimmed());
    else
        settings->remove(LocalSettings::RememberedEmail);
}

QCoro::Task<> SignInViewModel::runSubmit()
{
    QPointer<SignInViewModel> self = this;
    setTexts({}, {});
    setBusy(true);
    std::optional<QString> code;
    // The code is sent only in the second-factor step and only when one was typed; otherwise the
    // plain credentials go out again.
    if (m_codeStep && !m_code.isEmpty())
        code = m_code;

    const SignInService::Result result = co_await m_service->signIn(m_email, m_password, code);
    if (!self)
        co_return;

    // The server asked for a second factor: the model switches to the code step and clears the
    // texts, and since nothing here counts as success, no e-mail is remembered yet.
    if (result.outcome == SignInService::Outcome::MfaRequired) {
        m_codeStep = true;
        Q_EMIT codeStepChanged();
        Q_EMIT textsOfStateChanged();
        setTexts({}, {});
        setBusy(false);
        Q_EMIT codeStepShown();
        co_return;
    }
    setBusy(false);
    // The service's message is shown as it is, whether the credentials or the server caused the
    // failure.
    if (result.outcome == SignInService::Outcome::Failed) {
        setTexts(result.error.message, {});
        co_return;
    }
    // The address is remembered only after a successful sign-in, by either kind of account.
    rememberEmail();
    if (result.outcome == SignInService::Outcome::Admin)
        Q_EMIT adminSignedIn();
    else if (m_context)
        m_context->location()->navigate(QStringLiteral("/employee"));
}

void SignInViewModel::removeSsoParameter()
{
    if (!m_context)
        return;
    WindowLocation *location = m_context->location();
    QUrl url = location->url();
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("sso"));
    // A query that is empty after the removal is cleared entirely. For example, "?sso=error&x=1"
    // becomes "?x=1", and "?sso=error" leaves no query at all.
    url.setQuery(query.isEmpty() ? QString() : query.toString(QUrl::FullyEncoded));
    // With the parameter gone from the address, a later start() reading the location will not
    // treat this return a second time.
    location->replaceState(url.toString());
}

QCoro::Task<> SignInViewModel::runSingleSignOnReturn(QString outcome)
{
    QPointer<SignInViewModel> self = this;
    if (outcome == QLatin1String("success")) {
        setBusy(true);
        // The client is held through a QPointer, so its destruction during the refresh can be
        // noticed before it is used again.
        QPointer<ApiClient> api = m_api;
        const bool refreshed = co_await api->refreshAccessToken();
        if (!self || !api)
            co_return;
        if (refreshed) {
            api->markHadSession();
            removeSsoParameter();
            setBusy(false);
            Q_EMIT adminSignedIn();
        } else {
            setTexts(QStringLiteral("Single sign-on completed but the session could not be established. Please try again."),
                     {});
            removeSsoParameter();
            setBusy(false);
        }
    } else {
        // A failed return never sets the busy flag, so it needs no reset here.
        setTexts(QStringLiteral("Single sign-on did not complete. Please try again or use your password."), {});
        removeSsoParameter();
    }
    // The connection list is loaded after either outcome, since start() skips it when handling a
    // return.
    co_await runLoadConnections();
}

QCoro::Task<> SignInViewModel::runLoadConnections()
{
    QPointer<SignInViewModel> self = this;
    QList<SsoConnection> connections = co_await m_service->ssoConnections();
    if (!self)
        co_return;
    m_connections = std::move(connections);
    Q_EMIT connectionsChanged();
}

void SignInViewModel::startSingleSignOn(const QString &connectionId)
{
    if (m_busy || m_ssoBusy || !m_service)
        return;
    runStartSingleSignOn(connectionId);
}

QCoro::Task<> SignInViewModel::runStartSingleSignOn(QString connectionId)
{
    QPointer<SignInViewModel> self = this;
    // Only the error is cleared; an info text such as the expiry notice is kept.
    setTexts({}, m_info);
    setSsoBusy(true);
    const SignInService::SsoStart start = co_await m_service->startSso(connectionId);
    if (!self)
        co_return;
    if (!start.authorizeUrl) {
        setTexts(start.error, m_info);
        setSsoBusy(false);
        co_return;
    }
    // On success m_ssoBusy stays set while the identity provider's page is shown;
    // singleSignOnCancelled() clears it.
    Q_EMIT identityProviderRequested(*start.authorizeUrl);
}

QCoro::Task<> SignInViewModel::runPasswordReset()
{
    QPointer<SignInViewModel> self = this;
    setTexts({}, {});
    setBusy(true);
    // The reset is requested for the trimmed address; the service's text becomes the info on
    // success and the error otherwise.
    const SignInService::ResetRequest request = co_await m_service->requestPasswordReset(m_email.trimmed());
    if (!self)
        co_return;
    if (request.ok)
        setTexts({}, request.text);
    else
        setTexts(request.text, {});
    setBusy(false);
}

} // namespace korvane::auth
