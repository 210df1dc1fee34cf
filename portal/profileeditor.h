#pragma once

#include "console/core/windowcontext.h"
#include "portal/portalviewmodel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::portal {

/// The employee's own profile form, photo, password change and the three consents. Every profile the
/// server returns replaces the portal's at once.
class ProfileEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::PortalViewModel *portal READ portal WRITE setPortal NOTIFY portalChanged REQUIRED)
    Q_PROPERTY(korvane::WindowContext *context READ context WRITE setContext NOTIFY contextChanged)
    /// "" | "profile" | "photo" | "password"
    Q_PROPERTY(QString busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool profileSaved READ profileSaved NOTIFY resultChanged)
    Q_PROPERTY(QString profileError READ profileError NOTIFY resultChanged)
    Q_PROPERTY(QString photoError READ photoError NOTIFY resultChanged)
    Q_PROPERTY(bool passwordChanged READ passwordChanged NOTIFY resultChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY resultChanged)
    /// kind ("audio", "remote-control", "microphone") → true while its call runs
    Q_PROPERTY(QVariantMap consentBusy READ consentBusy NOTIFY consentChanged)
    /// kind → the failure shown on its card
    Q_PROPERTY(QVariantMap consentErrors READ consentErrors NOTIFY consentChanged)

public:
    explicit ProfileEditor(QObject *parent = nullptr);

    PortalViewModel *portal() const { return m_portal; }
    void setPortal(PortalViewModel *portal);
    WindowContext *context() const { return m_context; }
    void setContext(WindowContext *context);
    QString busy() const { return m_busy; }
    bool profileSaved() const { return m_profileSaved; }
    QString profileError() const { return m_profileError; }
    QString photoError() const { return m_photoError; }
    bool passwordChanged() const { return m_passwordChanged; }
    QString passwordError() const { return m_passwordError; }
    QVariantMap consentBusy() const { return m_consentBusy; }
    QVariantMap consentErrors() const { return m_consentErrors; }

    Q_INVOKABLE void saveProfile(const QString &name, const QString &jobTitle, const QString &phone);
    /// Any edit clears the saved mark; "Reset changes" clears result and error.
    Q_INVOKABLE void profileEdited();
    Q_INVOKABLE void resetProfileResult();
    Q_INVOKABLE void choosePhoto();
    Q_INVOKABLE void removePhoto();
    /// Prepares and sends picture bytes (the open dialog's, or a test's).
    Q_INVOKABLE void usePhoto(const QByteArray &bytes);
    Q_INVOKABLE void changePassword(const QString &current, const QString &next, const QString &confirm);
    Q_INVOKABLE void passwordEdited();
    Q_INVOKABLE void clearPasswordResult();
    /// Grants or withdraws a consent: `kind` is "audio", "remote-control" or "microphone".
    Q_INVOKABLE void setConsent(const QString &kind, bool granted);

Q_SIGNALS:
    void portalChanged();
    void contextChanged();
    void busyChanged();
    void resultChanged();
    void consentChanged();
    /// The password changed: the view empties its three fields.
    void passwordFieldsCleared();

private:
    QCoro::Task<> runSave(QJsonObject body);
    QCoro::Task<> runChoosePhoto();
    QCoro::Task<> runAvatar(QJsonValue avatar);
    QCoro::Task<> runPassword(QString current, QString next);
    QCoro::Task<> runConsent(QString kind, bool granted);
    void setBusy(QString busy);
    EmployeeSession *session() const;

    QPointer<PortalViewModel> m_portal;
    QPointer<WindowContext> m_context;
    QString m_busy;
    bool m_profileSaved = false;
    QString m_profileError;
    QString m_photoError;
    bool m_passwordChanged = false;
    QString m_passwordError;
    QVariantMap m_consentBusy;
    QVariantMap m_consentErrors;
};

} // namespace korvane::portal
