#pragma once

#include "console/core/windowstore.h"
#include "console/net/apiclient.h"

#include "console/net/apiresponse.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane {

namespace auth {

/// One single sign-on connection offered on the sign-in screen.
struct SsoConnection {
    QString id;
    QString displayName;
};

/// The sign-in calls and the combined decision: administrator first, then, unless rate limited, the
/// same credentials as an employee.
class SignInService {
public:
    static inline const QString TooManyAttempts = QStringLiteral("Too many attempts. Please wait a minute and try again.");
    // When the server itself failed, "wrong password" would be a lie.
    static inline const QString ServerUnreachable =
        QStringLiteral("Could not reach the server. Check the connection and try again.");
    static inline const QString ServerFailed =
        QStringLiteral("The server could not complete the sign-in. Please try again in a moment.");
    static inline const QString AnswerUnreadable =
        QStringLiteral("The server's answer to the sign-in could not be read. Please try again.");

    enum class Outcome { Admin, Employee, MfaRequired, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        ApiError error;
        /// The failure was the server's (unreachable, 5xx, unreadable), not the credentials'.
        bool serverFault = false;
    };

    /// `store` receives the employee token; it may be null (the token is then dropped).
    SignInService(ApiClient *api, WindowStore *store);

    QCoro::Task<Result> signIn(QString email, QString password, std::optional<QString> code);
    /// Ends the administrator's sign-in. False when the server could not be reached (still signed in).
    QCoro::Task<bool> signOut();

    /// The connections in the server's order; any failure gives none.
    QCoro::Task<QList<SsoConnection>> ssoConnections();
    struct SsoStart {
        std::optional<QUrl> authorizeUrl;
        QString error;
    };
    QCoro::Task<SsoStart> startSso(QString connectionId);

    struct ResetRequest {
        bool ok = false;
        QString text; ///< the information on success, the error otherwise
    };
    QCoro::Task<ResetRequest> requestPasswordReset(QString email);

private:
    QCoro::Task<Result> adminSignIn(QString email, QString password, std::optional<QString> code);
    QCoro::Task<Result> employeeSignIn(QString email, QString password);

    QPointer<ApiClient> m_api;
    QPointer<WindowStore> m_store;
};

} // namespace auth
} // namespace korvane
