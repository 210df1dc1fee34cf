#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

/// The "Add Administrator" dialog's form: its fields, the errors under them, sending (the account,
/// then its placement), and the success screen. The typed password lives here only while the dialog
/// shows: `clear()` drops it, and it is never logged.
class AddAdministratorForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString displayName MEMBER m_displayName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY fieldsChanged)
    /// `SuperAdministrator`, `Administrator` or `ReadOnlyMonitor` (the default).
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    /// Empty: unassigned. Always empty for a Super Administrator.
    Q_PROPERTY(QString organizationId READ organizationId WRITE setOrganizationId NOTIFY organizationIdChanged)
    Q_PROPERTY(QString organizationName MEMBER m_organizationName NOTIFY fieldsChanged)
    Q_PROPERTY(bool organisationChoosable READ organisationChoosable NOTIFY roleChanged)
    Q_PROPERTY(QStringList roleGrants READ roleGrants NOTIFY roleChanged)
    /// The grants as bulleted lines.
    Q_PROPERTY(QString roleGrantsText READ roleGrantsText NOTIFY roleChanged)
    Q_PROPERTY(QString placementNote READ placementNote NOTIFY roleChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    /// The create call's failure, shown under the fields.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    Q_PROPERTY(QString successText READ successText NOTIFY stateChanged)
    /// "Not placed in {organisation}: {message}" when the account was made but its placement failed.
    Q_PROPERTY(QString placementFailure READ placementFailure NOTIFY stateChanged)

public:
    static inline const QString CreateFallback = QStringLiteral("Failed to create administrator.");
    static inline const QString PlaceFallback = QStringLiteral("Failed to assign administrator.");

    explicit AddAdministratorForm(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    QString organizationId() const { return m_organizationId; }
    void setOrganizationId(const QString &organizationId);
    bool organisationChoosable() const;
    QStringList roleGrants() const;
    QString roleGrantsText() const;
    QString placementNote() const;
    QString nameError() const { return m_nameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_busy; }
    bool done() const { return m_done; }
    QString successText() const { return m_successText; }
    QString placementFailure() const { return m_placementFailure; }
    /// Held only until `clear()`.
    bool holdsPassword() const { return !m_password.isEmpty(); }

    /// Checks every field (all errors at once) and, when they pass, sends.
    Q_INVOKABLE void submit();
    /// Back to an empty form; drops the typed password.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void apiChanged();
    void fieldsChanged();
    void roleChanged();
    void organizationIdChanged();
    void errorsChanged();
    void stateChanged();
    /// An account was created: the list should be read again.
    void created();

private:
    QCoro::Task<> send(QString displayName, QString email, QString role, QString password, QString organizationId,
                       QString organizationName);
    void setErrors(const QString &name, const QString &email, const QString &password, const QString &call);

    QPointer<ApiClient> m_api;
    QString m_displayName;
    QString m_email;
    QString m_password;
    QString m_role = QStringLiteral("ReadOnlyMonitor");
    QString m_organizationId;
    QString m_organizationName;
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_errorText;
    QString m_successText;
    QString m_placementFailure;
    bool m_busy = false;
    bool m_done = false;
    quint64 m_generation = 0;
};

/// The "Reset Password" dialog's form. The two typed passwords live here only while it shows.
class ResetPasswordForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString administratorId MEMBER m_administratorId NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword MEMBER m_newPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword MEMBER m_confirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)

public:
    static inline const QString Fallback = QStringLiteral("Failed to reset password.");

    explicit ResetPasswordForm(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_busy; }
    bool done() const { return m_done; }
    bool holdsPassword() const { return !m_newPassword.isEmpty() || !m_confirmPassword.isEmpty(); }

    Q_INVOKABLE void submit();
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void apiChanged();
    void fieldsChanged();
    void stateChanged();

private:
    QCoro::Task<> send(QString administratorId, QString password);

    QPointer<ApiClient> m_api;
    QString m_administratorId;
    QString m_newPassword;
    QString m_confirmPassword;
    QString m_errorText;
    bool m_busy = false;
    bool m_done = false;
    quint64 m_generation = 0;
};

} // namespace korvane
