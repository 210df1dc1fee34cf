#pragma once

#include "console/net/apiclient.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

/// The console's sign-in state: restoring an earlier sign-in at start, becoming signed in, the
/// sign-out callback of the request wrapper (an expired session), and signing out.
class ConsoleSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool restoring READ restoring NOTIFY stateChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY stateChanged)
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY stateChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY stateChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY administratorChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY administratorChanged)
    /// The administrator's picture: `avatarUrl` of the record, a server path resolved against the server;
    /// empty when none is set (views show the initials then, and while it loads or fails).
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY administratorChanged)
    /// Why the last sign-out did not happen (the server could not be reached); empty otherwise.
    Q_PROPERTY(QString signOutError READ signOutError NOTIFY stateChanged)
    Q_PROPERTY(QString role READ role NOTIFY stateChanged)

public:
    explicit ConsoleSession(QObject *parent = nullptr);
    ~ConsoleSession() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);

    bool restoring() const { return m_restoring; }
    bool signedIn() const { return m_signedIn; }
    bool sessionExpired() const { return m_sessionExpired; }
    bool signingOut() const { return m_signingOut; }
    QString displayName() const;
    QString initials() const;
    QUrl avatarSource() const;
    QString signOutError() const { return m_signOutError; }
    QString role() const;

    static inline const QString SignOutUnreachable =
        QStringLiteral("Could not reach the server to sign out. You are still signed in; try again.");

    /// First letters of the space-separated words, upper-cased, at most two; "?" when empty.
    static QString initialsOf(const QString &displayName);

    /// Restores an earlier sign-in when the session hint says there was one.
    Q_INVOKABLE void restore();
    /// The sign-in screen reports an administrator's sign-in.
    Q_INVOKABLE void adminSignedIn();
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void apiChanged();
    void stateChanged();
    void administratorChanged();

private:
    QCoro::Task<> runRestore();
    QCoro::Task<> runSignOut();
    QCoro::Task<> loadAdministrator();
    void becomeSignedIn();
    void becomeSignedOut(bool expired);
    void setAdministrator(const ApiResponse &response);

    QPointer<ApiClient> m_api;
    bool m_restoring = true;
    bool m_signedIn = false;
    bool m_sessionExpired = false;
    bool m_signingOut = false;
    QJsonObject m_administrator;
    QString m_signOutError;
};

} // namespace korvane
