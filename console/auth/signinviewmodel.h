/*
 * Declares the sign-in screen's QML model, whose properties come in three groups. The two REQUIRED
 * objects feed start(). Plain MEMBER fields are written directly by the form. Read-only state is
 * changed only by the model's own coroutines. Title, subtitle and submit text are derived from the
 * view, the code step and the busy flag, and all three share the textsOfStateChanged signal. The
 * three trailing signals hand control back to the screen: to the console frame, to the code field,
 * or to the browser view.
 */
#pragma once

#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"

#include "console/auth/signinservice.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace korvane {

namespace auth {

/// The sign-in screen: administrator and employee sign-in, the second-factor step, the employee
/// password-reset request, single sign-on and its return.
class SignInViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WindowContext *context READ context WRITE setContext NOTIFY contextChanged REQUIRED)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool sessionExpired MEMBER m_sessionExpired NOTIFY sessionExpiredChanged)

    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordVisible MEMBER m_passwordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(bool remember MEMBER m_remember NOTIFY rememberChanged)
    Q_PROPERTY(bool codeStep READ codeStep NOTIFY codeStepChanged)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool ssoBusy READ ssoBusy NOTIFY ssoBusyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY textsChanged)
    Q_PROPERTY(QString infoText READ infoText NOTIFY textsChanged)
    Q_PROPERTY(QVariantList connections READ connections NOTIFY connectionsChanged)
    Q_PROPERTY(bool emailPrefilled READ emailPrefilled CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY textsOfStateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsOfStateChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY textsOfStateChanged)

public:
    // start() shows this as the info text when sessionExpired was set before it ran.
    static inline const QString ExpiredNotice = QStringLiteral("Your session expired — please sign in again.");

    explicit SignInViewModel(QObject *parent = nullptr);
    ~SignInViewModel() override;

    WindowContext *context() const { return m_context; }
    void setContext(WindowContext *context);
    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);

    QString view() const { return m_view; }
    bool codeStep() const { return m_codeStep; }
    bool busy() const { return m_busy; }
    bool ssoBusy() const { return m_ssoBusy; }
    QString errorText() const { return m_error; }
    QString infoText() const { return m_info; }
    // A fresh list of maps is built on every read.
    QVariantList connections() const;
    bool emailPrefilled() const { return m_emailPrefilled; }
    // These three are derived on each read and share textsOfStateChanged.
    QString title() const;
    QString subtitle() const;
    QString submitText() const;

    /// Reads the remembered e-mail, handles a return from single sign-on and loads the connections.
    /// Called once the screen has its context and client.
    Q_INVOKABLE void start();
    // Sends a password-reset request in the "forgot" view and a sign-in otherwise.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void showView(const QString &view);
    // Ignored while a sign-in or another single sign-on start is running, and before start().
    Q_INVOKABLE void startSingleSignOn(const QString &connectionId);
    /// The person closed the identity provider's page.
    Q_INVOKABLE void singleSignOnCancelled() { setSsoBusy(false); }

Q_SIGNALS:
    void contextChanged();
    void apiChanged();
    void sessionExpiredChanged();
    void viewChanged();
    void emailChanged();
    void passwordChanged();
    void passwordVisibleChanged();
    void rememberChanged();
    void codeStepChanged();
    void codeChanged();
    void busyChanged();
    void ssoBusyChanged();
    // One signal covers both errorText and infoText, since setTexts always replaces both.
    void textsChanged();
    void connectionsChanged();
    // Emitted whenever the view, the code step or the busy flag changes.
    void textsOfStateChanged();

    /// An administrator has signed in: the console frame takes over.
    void adminSignedIn();
    /// The code field appeared and should take the focus.
    void codeStepShown();
    /// Single sign-on: the identity provider's page should be shown.
    void identityProviderRequested(const QUrl &authorizeUrl);

private:
    // Started without being awaited; each coroutine checks a QPointer to the model after every
    // await.
    QCoro::Task<> runSubmit();
    QCoro::Task<> runSingleSignOnReturn(QString outcome);
    QCoro::Task<> runLoadConnections();
    QCoro::Task<> runStartSingleSignOn(QString connectionId);
    QCoro::Task<> runPasswordReset();

    void setBusy(bool busy);
    void setSsoBusy(bool busy);
    // Both texts are replaced together; pass the current m_info to keep the info text.
    void setTexts(QString error, QString info);
    void removeSsoParameter();
    void rememberEmail();

    QPointer<WindowContext> m_context;
    QPointer<ApiClient> m_api;
    // Created only by start() and dropped whenever the context or client changes.
    std::unique_ptr<SignInService> m_service;

    // Read only by start().
    bool m_sessionExpired = false;
    // Always "signin" or "forgot"; showView rejects other values.
    QString m_view = QStringLiteral("signin");
    QString m_email;
    QString m_password;
    bool m_passwordVisible = false;
    bool m_remember = false;
    // Set when the server asks for a second factor; from then on, any non-empty code is sent with
    // each sign-in.
    bool m_codeStep = false;
    QString m_code;
    bool m_busy = false;
    // Kept apart from m_busy, because it stays set while the identity provider's page is open.
    bool m_ssoBusy = false;
    QString m_error;
    QString m_info;
    QList<SsoConnection> m_connections;
    bool m_emailPrefilled = false;
    // Makes start() run at most once.
    bool m_started = false;
};

} // namespace auth
} // namespace korvane
