/*
 * The screen state machine behind the employee portal. start picks Reset, SignedOut or Loading
 * from the window's address and whether the session reports a token. Each sign-in, registration,
 * reset and password action runs as a coroutine: it sets busy, clears both messages, awaits the
 * session, then writes an error or information text. Every coroutine holds a QPointer to the model
 * and stops if the model was destroyed during the wait. Profiles flow through setProfileObject,
 * and enterWith then chooses between the forced password change and the portal. The session's
 * expired signal, wired in setSession, drops the profile and returns to sign-in with the Expired
 * text.
 */
#include "portal/portalviewmodel.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "portal/logging.h"
#include "portal/portalrules.h"

#include <QJsonDocument>

namespace korvane::portal {

namespace {

// Serialises a request body without whitespace for the session's send calls.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The field list readObject gets for every profile answer, shared by loadProfile, runForcedChange
// and runRefresh.
const QStringList ProfileFields = {QStringLiteral("email")};

} // namespace

PortalViewModel::PortalViewModel(QObject *parent) : QObject(parent) {}

// Every connection from the old session to this model is cut before the new one is wired, so an
// expiry on a replaced session can no longer sign this model out.
void PortalViewModel::setSession(EmployeeSession *session)
{
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &EmployeeSession::expired, this, &PortalViewModel::onExpired);
    Q_EMIT sessionChanged();
}

void PortalViewModel::setLocation(WindowLocation *location)
{
    if (m_location == location)
        return;
    m_location = location;
    Q_EMIT locationChanged();
}

QString PortalViewModel::displayName() const
{
    return m_profile.value(QStringLiteral("displayName")).toString();
}

QString PortalViewModel::avatarUrl() const
{
    const QString url = text(QStringLiteral("avatarUrl"));
    return url.startsWith(QStringLiteral("data:image/")) ? url : QString();
}

QString PortalViewModel::initials() const
{
    return rules::initials(displayName());
}

void PortalViewModel::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void PortalViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

// One signal covers both texts, so errorText and infoText update together; an unchanged pair emits
// nothing.
void PortalViewModel::setMessages(QString error, QString info)
{
    if (m_error == error && m_info == info)
        return;
    m_error = std::move(error);
    m_info = std::move(info);
    Q_EMIT messageChanged();
}

void PortalViewModel::start()
{
    const QUrl address = m_location ? m_location->url() : QUrl();
    // Without a location the empty address is used, and without a session the token counts as
    // absent.
    switch (rules::startFor(address, m_session && m_session->signedIn())) {
    case rules::Start::Reset:
        setState(Reset);
        return;
    case rules::Start::SignIn:
        setState(SignedOut);
        return;
    case rules::Start::Loading:
        setState(Loading);
        // The returned task is not awaited: the coroutine runs to its first co_await now and
        // resumes when the answer arrives.
        loadProfile();
        return;
    }
}

QCoro::Task<> PortalViewModel::loadProfile()
{
    QPointer<PortalViewModel> self(this);
    // m_session is non-null here, because start chooses Loading only when the session reports
    // signed in.
    const ApiResponse response = co_await m_session->request(QStringLiteral("GET"), QStringLiteral("/api/employee/me"));
    // A sign-out or expiry that moved the model off Loading while the request ran makes the late
    // answer be dropped.
    if (!self || m_state != Loading)
        co_return;
    const auto read = readObject(response, QStringLiteral("Failed to load your profile."), ProfileFields);
    // Any failure to read the profile signs out, which forgets the stored token and shows sign-in
    // instead of staying on Loading.
    if (!read.ok()) {
        signOut();
        co_return;
    }
    enterWith(*read.value);
}

void PortalViewModel::enterWith(const QJsonObject &profile)
{
    setProfileObject(profile);
    // A missing or non-boolean mustChangePassword reads as false and leads straight to the portal.
    setState(profile.value(QStringLiteral("mustChangePassword")).toBool() ? ForcedChange : Portal);
}

void PortalViewModel::setMode(const QString &mode)
{
    static const QStringList Modes = {QStringLiteral("signIn"), QStringLiteral("register"), QStringLiteral("forgot")};
    // Unknown modes change nothing, not even the messages. A known mode clears them even when it
    // is already current, so choosing the current tab still dismisses an old error.
    if (!Modes.contains(mode))
        return;
    setMessages({}, {});
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PortalViewModel::signIn(const QString &email, const QString &password)
{
    // The busy check keeps a second click from starting a parallel request, since runSignIn sets
    // busy before its first wait.
    if (m_busy || !m_session)
        return;
    // Only the email is trimmed; the password is sent exactly as typed.
    runSignIn(email.trimmed(), password);
}

QCoro::Task<> PortalViewModel::runSignIn(QString email, QString password)
{
    QPointer<PortalViewModel> self(this);
    setBusy(true);
    setMessages({}, {});
    const QByteArray body = compact({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    const ApiResponse response = co_await m_session->anonymous(QStringLiteral("/api/employee/auth/login"), body, true);
    if (!self)
        co_return;
    setBusy(false);
    // A 429 answer gets the wait-a-minute text as its fallback; every other failure gets the
    // generic one.
    const QString fallback = response.status == 429 ? QStringLiteral("Too many attempts. Please wait a minute and try again.")
                                                    : QStringLiteral("Sign in failed.");
    const auto read = readObject(response, fallback, {QStringLiteral("accessToken"), QStringLiteral("employee")});
    const QJsonObject employee = read.ok() ? read.value->value(QStringLiteral("employee")).toObject() : QJsonObject();
    const QString token = read.ok() ? read.value->value(QStringLiteral("accessToken")).toString() : QString();
    // A readable answer still fails unless it carries a non-empty token and an employee with an
    // email; that case shows the fallback. An unreadable answer shows readObject's message, or a
    // generic text when that message is empty.
    if (!read.ok() || token.isEmpty() || !employee.contains(QStringLiteral("email"))) {
        setMessages(read.ok() ? fallback : (read.error.message.isEmpty() ? QStringLiteral("Something went wrong.")
                                                                          : read.error.message),
                    {});
        co_return;
    }
    // The token is stored before the state changes, so requests made once the new screen appears
    // find it stored.
    m_session->storeToken(token);
    enterWith(employee);
}

void PortalViewModel::registerAccount(const QString &name, const QString &email, const QString &password,
                                      const QString &vmCode, const QString &jobTitle)
{
    if (m_busy || !m_session)
        return;
    runRegister(rules::registrationBody(name, email, password, vmCode, jobTitle));
}

QCoro::Task<> PortalViewModel::runRegister(QJsonObject body)
{
    QPointer<PortalViewModel> self(this);
    setBusy(true);
    setMessages({}, {});
    const ApiResponse response =
        co_await m_session->anonymous(QStringLiteral("/api/employee/auth/register"), compact(body), false);
    if (!self)
        co_return;
    setBusy(false);
    const auto read = readObject(response, QStringLiteral("Registration failed."));
    if (!read.ok()) {
        setMessages(read.error.message, {});
        co_return;
    }
    // Returns the form to sign-in directly, emitting modeChanged even if it already was signIn.
    // The server's message, passed through boundedText, becomes the information text.
    m_mode = QStringLiteral("signIn");
    Q_EMIT modeChanged();
    setMessages({}, boundedText(read.value->value(QStringLiteral("message")).toString()));
    // Emitted after the messages are set, so the view empties its password field with the success
    // text already showing.
    Q_EMIT registered();
}

void PortalViewModel::forgotPassword(const QString &email)
{
    if (m_busy || !m_session)
        return;
    runForgot(email.trimmed());
}

QCoro::Task<> PortalViewModel::runForgot(QString email)
{
    QPointer<PortalViewModel> self(this);
    setBusy(true);
    setMessages({}, {});
    const QByteArray body = compact({{QStringLiteral("email"), email}});
    const ApiResponse response =
        co_await m_session->anonymous(QStringLiteral("/api/employee/auth/forgot-password"), body, false);
    if (!self)
        co_return;
    setBusy(false);
    const auto read = readObject(response, QStringLiteral("Could not start a password reset."));
    if (!read.ok()) {
        setMessages(read.error.message, {});
        co_return;
    }
    m_mode = QStringLiteral("signIn");
    Q_EMIT modeChanged();
    setMessages({}, boundedText(read.value->value(QStringLiteral("message")).toString()));
}

void PortalViewModel::changeTemporaryPassword(const QString &temporary, const QString &next, const QString &confirm)
{
    if (m_busy || !m_session)
        return;
    if (const QString problem = rules::forcedChangeProblem(temporary, next, confirm); !problem.isEmpty()) {
        setMessages(problem, {});
        return;
    }
    runForcedChange(temporary, next);
}

QCoro::Task<> PortalViewModel::runForcedChange(QString temporary, QString next)
{
    QPointer<PortalViewModel> self(this);
    setBusy(true);
    setMessages({}, {});
    const QByteArray body =
        compact({{QStringLiteral("currentPassword"), temporary}, {QStringLiteral("newPassword"), next}});
    const ApiResponse response =
        co_await m_session->request(QStringLiteral("POST"), QStringLiteral("/api/employee/change-password"), body);
    if (!self)
        co_return;
    setBusy(false);
    // Busy is cleared first. If an expiry or sign-out left the forced-change screen meanwhile, the
    // answer is then dropped.
    if (m_state != ForcedChange)
        co_return;
    const auto read = readObject(response, QStringLiteral("Could not update your password."), ProfileFields);
    if (!read.ok()) {
        setMessages(read.error.message, {});
        co_return;
    }
    QJsonObject profile = *read.value;
    // The change is done whatever the answer says; the portal must not ask for it again.
    profile.insert(QStringLiteral("mustChangePassword"), false);
    setProfileObject(profile);
    setState(Portal);
}

void PortalViewModel::resetPassword(const QString &next, const QString &confirm)
{
    // Only the reset screen can send a reset.
    if (m_busy || !m_session || m_state != Reset)
        return;
    if (next != confirm) {
        setMessages(QStringLiteral("The two passwords do not match."), {});
        return;
    }
    // The token is read from the current address at send time; with no location it comes from an
    // empty address.
    runReset(rules::resetTokenOf(m_location ? m_location->url() : QUrl()), next);
}

QCoro::Task<> PortalViewModel::runReset(QString token, QString next)
{
    QPointer<PortalViewModel> self(this);
    setBusy(true);
    setMessages({}, {});
    const QByteArray body = compact({{QStringLiteral("token"), token}, {QStringLiteral("newPassword"), next}});
    const ApiResponse response =
        co_await m_session->anonymous(QStringLiteral("/api/employee/auth/reset-password"), body, false);
    if (!self)
        co_return;
    setBusy(false);
    if (!response.ok()) {
        // When response.reached() is false, the fixed text is shown without reading any body.
        setMessages(response.reached() ? readErrorMessage(response, QStringLiteral("Could not reset your password."))
                                       : QStringLiteral("Could not reset your password."),
                    {});
        co_return;
    }
    setMessages({}, QStringLiteral("Your password has been reset. You can now sign in with your new password."));
    // Nothing in this model sets the flag back to false.
    m_resetDone = true;
    Q_EMIT resetDoneChanged();
}

void PortalViewModel::leaveReset()
{
    if (!m_location)
        return;
    QUrl address = m_location->url();
    // Clearing the query drops the reset token, and only the path is navigated to: for example
    // "/employee/reset?token=abc" leads to "/employee/reset", and an address with no path leads to
    // "/employee".
    address.setQuery(QString());
    m_location->navigate(address.path().isEmpty() ? QStringLiteral("/employee") : address.path());
}

void PortalViewModel::signOut()
{
    if (m_session) {
        if (m_session->signedIn()) {
            // Sent without waiting: the answer changes nothing, and the token is gone either way.
            m_session->request(QStringLiteral("POST"), QStringLiteral("/api/employee/logout"));
        }
        m_session->forgetToken();
    }
    // The profile is emptied and profileChanged emitted even when it was already empty, unlike
    // setProfileObject.
    m_profile = {};
    Q_EMIT profileChanged();
    setBusy(false);
    setMessages({}, {});
    setState(SignedOut);
}

void PortalViewModel::onExpired()
{
    // Expiries that arrive while signed out or on the reset screen are ignored, so a reset page
    // keeps its form.
    if (m_state == SignedOut || m_state == Reset)
        return;
    // Unlike signOut, this neither sends the logout nor forgets the token. It forces the sign-in
    // mode and shows the Expired text.
    m_profile = {};
    Q_EMIT profileChanged();
    setBusy(false);
    m_mode = QStringLiteral("signIn");
    Q_EMIT modeChanged();
    setMessages(Expired, {});
    setState(SignedOut);
}

void PortalViewModel::refreshProfile()
{
    if (m_session && m_state == Portal)
        runRefresh();
}

QCoro::Task<> PortalViewModel::runRefresh()
{
    QPointer<PortalViewModel> self(this);
    const ApiResponse response = co_await m_session->request(QStringLiteral("GET"), QStringLiteral("/api/employee/me"));
    // Answers that arrive after the model left the portal are dropped.
    if (!self || m_state != Portal)
        co_return;
    // The empty fallback is fine because a failed read is simply ignored and the current profile
    // stays.
    const auto read = readObject(response, QString(), ProfileFields);
    if (read.ok())
        setProfileObject(*read.value);
}

void PortalViewModel::setProfile(const QVariantMap &profile)
{
    // Converts the QML map to JSON so every profile goes through the same comparison in
    // setProfileObject.
    setProfileObject(QJsonObject::fromVariantMap(profile));
}

void PortalViewModel::setProfileObject(const QJsonObject &profile)
{
    // Equal content emits nothing, so refreshes that bring back the same profile cause no view
    // updates.
    if (m_profile == profile)
        return;
    m_profile = profile;
    Q_EMIT profileChanged();
}

} // namespace korvane::portal
