#pragma once

#include "console/core/windowlocation.h"
#include "portal/employeesession.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::portal {

/// The portal from start to sign-out: which screen shows (reset, sign-in in its three modes, loading,
/// forced password change, the portal), the calls behind each, and the employee's profile, which every
/// call that returns one replaces.
class PortalViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::EmployeeSession *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(korvane::WindowLocation *location READ location WRITE setLocation NOTIFY locationChanged REQUIRED)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY messageChanged)
    Q_PROPERTY(QString infoText READ infoText NOTIFY messageChanged)
    Q_PROPERTY(bool resetDone READ resetDone NOTIFY resetDoneChanged)
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY profileChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY profileChanged)
    Q_PROPERTY(QString email READ email NOTIFY profileChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY profileChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY profileChanged)
    Q_PROPERTY(QString accountStatus READ accountStatus NOTIFY profileChanged)

public:
    enum State { Reset, SignedOut, Loading, ForcedChange, Portal };
    Q_ENUM(State)

    static inline const QString Expired = QStringLiteral("Your session expired — please sign in again.");

    explicit PortalViewModel(QObject *parent = nullptr);

    EmployeeSession *session() const { return m_session; }
    void setSession(EmployeeSession *session);
    WindowLocation *location() const { return m_location; }
    void setLocation(WindowLocation *location);
    State state() const { return m_state; }
    QString mode() const { return m_mode; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QString infoText() const { return m_info; }
    bool resetDone() const { return m_resetDone; }
    QVariantMap profile() const { return m_profile.toVariantMap(); }
    QJsonObject profileObject() const { return m_profile; }
    QString displayName() const;
    QString initials() const;
    QString jobTitle() const { return text(QStringLiteral("jobTitle")); }
    QString email() const { return text(QStringLiteral("email")); }
    QString phone() const { return text(QStringLiteral("phone")); }
    /// Only an image `data:` address is shown; anything else the server sends is ignored.
    QString avatarUrl() const;
    QString accountStatus() const { return text(QStringLiteral("status")); }

    /// Chooses the first screen from the address and the stored token.
    Q_INVOKABLE void start();
    /// "signIn", "register" or "forgot"; clears the error and the information.
    Q_INVOKABLE void setMode(const QString &mode);
    Q_INVOKABLE void signIn(const QString &email, const QString &password);
    Q_INVOKABLE void registerAccount(const QString &name, const QString &email, const QString &password,
                                     const QString &vmCode, const QString &jobTitle);
    Q_INVOKABLE void forgotPassword(const QString &email);
    Q_INVOKABLE void changeTemporaryPassword(const QString &temporary, const QString &next, const QString &confirm);
    Q_INVOKABLE void resetPassword(const QString &next, const QString &confirm);
    /// "Go to sign in" / "Back to sign in": the portal's address without the query.
    Q_INVOKABLE void leaveReset();
    /// Sends the sign-out without waiting, forgets the token and shows the sign-in screen.
    Q_INVOKABLE void signOut();
    /// Re-reads the profile; failures are ignored.
    Q_INVOKABLE void refreshProfile();
    /// A profile some call returned.
    Q_INVOKABLE void setProfile(const QVariantMap &profile);
    void setProfileObject(const QJsonObject &profile);

Q_SIGNALS:
    void sessionChanged();
    void locationChanged();
    void stateChanged();
    void modeChanged();
    void busyChanged();
    void messageChanged();
    void resetDoneChanged();
    void profileChanged();
    /// The registration succeeded: the view empties its password field.
    void registered();

private:
    QCoro::Task<> loadProfile();
    QCoro::Task<> runSignIn(QString email, QString password);
    QCoro::Task<> runRegister(QJsonObject body);
    QCoro::Task<> runForgot(QString email);
    QCoro::Task<> runForcedChange(QString temporary, QString next);
    QCoro::Task<> runReset(QString token, QString next);
    QCoro::Task<> runRefresh();

    QString text(const QString &field) const { return m_profile.value(field).toString(); }
    void setState(State state);
    void setBusy(bool busy);
    void setMessages(QString error, QString info);
    void enterWith(const QJsonObject &profile);
    void onExpired();

    QPointer<EmployeeSession> m_session;
    QPointer<WindowLocation> m_location;
    State m_state = SignedOut;
    QString m_mode = QStringLiteral("signIn");
    bool m_busy = false;
    QString m_error;
    QString m_info;
    bool m_resetDone = false;
    QJsonObject m_profile;
};

} // namespace korvane::portal
