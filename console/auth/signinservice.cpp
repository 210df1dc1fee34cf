/*
 * Handles sign-in, sign-out, single sign-on discovery and start, and employee password-reset
 * requests over ApiClient. signIn tries the administrator login first and falls back to the
 * employee login with the same credentials. An administrator token is set on the ApiClient, while
 * an employee token is saved in the WindowStore. Each call turns the HTTP answer into a Result,
 * and its serverFault flag decides which of the two errors signIn shows.
 */
#include "console/auth/signinservice.h"

#include "console/core/windowstore.h"
#include "console/net/apiclient.h"
#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::auth {

namespace {

// Compact JSON POST body; every other request option keeps its default.
RequestOptions jsonPost(const QJsonObject &body)
{
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return options;
}

QJsonObject bodyObject(const ApiResponse &response)
{
    // A body that is not a JSON object reads as an empty object, so later lookups find nothing.
    return QJsonDocument::fromJson(response.body).object();
}

using Result = SignInService::Result;
using Outcome = SignInService::Outcome;

// A failure of the server rather than of the credentials: it could not be reached, it failed, or its
// answer could not be read.
Result serverFault(const QString &message, int status)
{
    // The true flag marks a server-side failure; signIn relies on it to choose which error to
    // show.
    return Result{Outcome::Failed, ApiError{message, status, std::nullopt}, true};
}

Result failedCall(const ApiResponse &response, const QString &fallback)
{
    // Checks in order: unreached (status 0), then 429 with a fixed message but the server's error
    // code kept, then 5xx flagged as a server fault, and last any other status, treated as a
    // credential error that falls back to the given text.
    if (!response.reached())
        return serverFault(SignInService::ServerUnreachable, 0);
    if (response.status == 429)
        return Result{Outcome::Failed,
                      ApiError{SignInService::TooManyAttempts, 429, toApiError(response, SignInService::TooManyAttempts).code}};
    if (response.status >= 500) {
        ApiError error = toApiError(response, SignInService::ServerFailed);
        error.message = boundedText(error.message);
        return Result{Outcome::Failed, error, true};
    }
    ApiError error = toApiError(response, fallback);
    error.message = boundedText(error.message);
    return Result{Outcome::Failed, error};
}

/// The token of a 2xx answer, or nothing when the answer cannot be read.
std::optional<QString> tokenOf(const QJsonObject &answer)
{
    const QJsonValue token = answer.value(QStringLiteral("accessToken"));
    // A missing, non-string or empty token makes the answer unreadable.
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    return token.toString();
}

} // namespace

SignInService::SignInService(ApiClient *api, WindowStore *store) : m_api(api), m_store(store) {}

QCoro::Task<SignInService::Result> SignInService::adminSignIn(QString email, QString password,
                                                              std::optional<QString> code)
{
    static const QString Fallback = QStringLiteral("Invalid email or password.");
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("totpCode"), code ? QJsonValue(*code) : QJsonValue(QJsonValue::Null)}};
    // Held in a QPointer across the await, so a client destroyed while waiting is detected below
    // instead of being used.
    QPointer<ApiClient> api = m_api;
    const ApiResponse response = co_await api->send(QStringLiteral("/api/auth/login"), jsonPost(body), false);
    if (!api)
        co_return serverFault(ServerUnreachable, 0);
    if (!response.ok())
        co_return failedCall(response, Fallback);

    const JsonRead<QJsonObject> read = readObject(response, AnswerUnreadable);
    if (!read.ok())
        co_return serverFault(AnswerUnreadable, response.status);
    // Checked before the token: an answer asking for a second factor is expected to carry none.
    if (read.value->value(QStringLiteral("mfaRequired")).toBool())
        co_return Result{Outcome::MfaRequired, {}};
    const std::optional<QString> token = tokenOf(*read.value);
    if (!token)
        co_return serverFault(AnswerUnreadable, response.status);
    // The token is set and the session marked only after every check has passed.
    api->setAccessToken(*token);
    api->markHadSession();
    co_return Result{Outcome::Admin, {}};
}

QCoro::Task<SignInService::Result> SignInService::employeeSignIn(QString email, QString password)
{
    static const QString Fallback = QStringLiteral("Sign in failed.");
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    QPointer<ApiClient> api = m_api;
    // The employee call sends the client header but no cookies of the administrator's session matter.
    const ApiResponse response = co_await api->send(QStringLiteral("/api/employee/auth/login"), jsonPost(body), false);
    if (!api)
        co_return serverFault(ServerUnreachable, 0);
    if (!response.ok())
        co_return failedCall(response, Fallback);
    // A 2xx answer without an access token is treated as a server fault, not as wrong credentials.
    const JsonRead<QJsonObject> read = readObject(response, Fallback, {QStringLiteral("accessToken")});
    const std::optional<QString> token = read.ok() ? tokenOf(*read.value) : std::nullopt;
    if (!token)
        co_return serverFault(AnswerUnreadable, response.status);
    // With no store the token is not kept, but the outcome is still Employee.
    if (m_store)
        m_store->setValue(WindowStore::EmployeeTokenKey, *token);
    co_return Result{Outcome::Employee, {}};
}

QCoro::Task<SignInService::Result> SignInService::signIn(QString email, QString password,
                                                         std::optional<QString> code)
{
    const Result admin = co_await adminSignIn(email, password, code);
    if (admin.outcome == Outcome::MfaRequired || admin.outcome == Outcome::Admin)
        co_return admin;
    // Too many attempts stops here, so the employee login is not tried and counted against the
    // same limit.
    if (admin.error.status == 429)
        co_return admin;
    // Any other failure, a wrong second-factor code and an unreachable server included: the same
    // credentials may belong to an employee. Only the employee call's error is shown, unless the
    // administrator call failed on the server's side and the employee call did not succeed either: then
    // the employee's "wrong password" would hide what went wrong.
    const Result employee = co_await employeeSignIn(email, password);
    // Admin unreachable and employee 401: the admin's error is shown. Both 401: the employee's.
    // Admin 500 and employee 429: the employee's.
    if (employee.outcome == Outcome::Failed && admin.serverFault && employee.error.status != 429)
        co_return admin;
    co_return employee;
}

QCoro::Task<bool> SignInService::signOut()
{
    QPointer<ApiClient> api = m_api;
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/auth/logout"), options);
    // Any answer that arrives, an error status included, clears the local session; only an
    // unreachable server or a destroyed client leaves it as it was.
    if (!api || !response.reached())
        co_return false;
    api->setAccessToken(std::nullopt);
    api->clearHadSession();
    co_return true;
}

QCoro::Task<QList<SsoConnection>> SignInService::ssoConnections()
{
    QPointer<ApiClient> api = m_api;
    RequestOptions options;
    options.clientHeader = false; // discovery goes without the client header
    const ApiResponse response = co_await api->send(QStringLiteral("/api/auth/sso/connections"), options, false);
    QList<SsoConnection> connections;
    // Any failure yields an empty list and no error.
    if (!api || !response.ok())
        co_return connections;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    // Accepts either a bare array or an object whose "connections" field holds the array.
    const QJsonArray list = document.isArray() ? document.array()
                                               : document.object().value(QStringLiteral("connections")).toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject connection = entry.toObject();
        // Read through toVariant, so a numeric id becomes its decimal text. Entries missing an id
        // or a display name are skipped.
        const QString id = connection.value(QStringLiteral("id")).toVariant().toString();
        const QString name = connection.value(QStringLiteral("displayName")).toString();
        if (!id.isEmpty() && !name.isEmpty())
            connections.append({id, name});
    }
    co_return connections;
}

QCoro::Task<SignInService::SsoStart> SignInService::startSso(QString connectionId)
{
    static const QString Fallback = QStringLiteral("Could not start single sign-on.");
    QPointer<ApiClient> api = m_api;
    // Percent-encoded so that the id cannot add path segments or a query to the request path.
    const QString path = QStringLiteral("/api/auth/sso/%1/start")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(connectionId)));
    RequestOptions options;
    options.clientHeader = false;
    const ApiResponse response = co_await api->send(path, options, false);
    if (!api)
        co_return SsoStart{std::nullopt, Fallback};
    // The answer must hold authorizeUrl; otherwise the read's own error message is returned.
    const JsonRead<QJsonObject> read = readObject(response, Fallback, {QStringLiteral("authorizeUrl")});
    if (!read.ok())
        co_return SsoStart{std::nullopt, read.error.message};
    const QUrl url(read.value->value(QStringLiteral("authorizeUrl")).toString());
    // Only a web address is followed: anything else could make the window run or open something.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        co_return SsoStart{std::nullopt, Fallback};
    co_return SsoStart{url, {}};
}

QCoro::Task<SignInService::ResetRequest> SignInService::requestPasswordReset(QString email)
{
    static const QString Fallback = QStringLiteral("Could not start a password reset.");
    static const QString Sent = QStringLiteral("If that address belongs to an employee account, a reset link is on its way.");
    QPointer<ApiClient> api = m_api;
    RequestOptions options = jsonPost(QJsonObject{{QStringLiteral("email"), email}});
    options.clientHeader = false;
    const ApiResponse response = co_await api->send(QStringLiteral("/api/employee/auth/forgot-password"), options, false);
    // A destroyed client and an unreachable server both give the fallback text.
    if (!api || !response.reached())
        co_return ResetRequest{false, Fallback};
    if (!response.ok())
        co_return ResetRequest{false, readErrorMessage(response, Fallback)};
    const QString message = bodyObject(response).value(QStringLiteral("message")).toString();
    // The server's message is preferred; the fixed text is used when it sends none.
    co_return ResetRequest{true, message.isEmpty() ? Sent : message};
}

} // namespace korvane::auth
