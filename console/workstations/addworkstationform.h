#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::workstations {

/// The add-workstation dialog's form: three steps (employee, workstation, review), the field checks,
/// the registration call and the finished state. The work e-mail is checked and shown on the review
/// but never sent: the registration has no field for it.
class AddWorkstationForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    /// The other computer's address when the dialog was opened from an identity warning; empty otherwise.
    Q_PROPERTY(QString presetAddress READ presetAddress WRITE setPresetAddress NOTIFY presetAddressChanged)
    Q_PROPERTY(QString employeeName READ employeeName WRITE setEmployeeName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString department READ department WRITE setDepartment NOTIFY fieldsChanged)
    Q_PROPERTY(QString vmName READ vmName WRITE setVmName NOTIFY fieldsChanged)
    Q_PROPERTY(QString tailscaleAddress READ tailscaleAddress WRITE setTailscaleAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString operatingSystem READ operatingSystem WRITE setOperatingSystem NOTIFY fieldsChanged)
    Q_PROPERTY(QString agentVersion READ agentVersion WRITE setAgentVersion NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList departments READ departments CONSTANT)
    Q_PROPERTY(QStringList operatingSystems READ operatingSystems CONSTANT)
    /// 1 to 3.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    /// Field name → error text, for the fields that have one; and each field's text (empty when none).
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(QString employeeNameError READ employeeNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString vmNameError READ vmNameError NOTIFY errorsChanged)
    Q_PROPERTY(QString tailscaleAddressError READ tailscaleAddressError NOTIFY errorsChanged)
    /// The chosen entries of the two lists, by position.
    Q_PROPERTY(int departmentIndex READ departmentIndex WRITE setDepartmentIndex NOTIFY fieldsChanged)
    Q_PROPERTY(int operatingSystemIndex READ operatingSystemIndex WRITE setOperatingSystemIndex NOTIFY fieldsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    Q_PROPERTY(QString requestError READ requestError NOTIFY stateChanged)
    /// The note shown on every step while a preset address is registered; empty otherwise.
    Q_PROPERTY(QString presetNote READ presetNote NOTIFY stateChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY fieldsChanged)
    Q_PROPERTY(QString vmNamePlaceholder READ vmNamePlaceholder NOTIFY fieldsChanged)

public:
    static inline const QString Fallback = QStringLiteral("Failed to register virtual machine.");

    explicit AddWorkstationForm(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString presetAddress() const { return m_presetAddress; }
    void setPresetAddress(const QString &address);

    QString employeeName() const { return m_employeeName; }
    void setEmployeeName(const QString &value);
    QString email() const { return m_email; }
    void setEmail(const QString &value);
    QString department() const { return m_department; }
    void setDepartment(const QString &value);
    QString vmName() const { return m_vmName; }
    void setVmName(const QString &value);
    QString tailscaleAddress() const { return m_tailscaleAddress; }
    void setTailscaleAddress(const QString &value);
    QString operatingSystem() const { return m_operatingSystem; }
    void setOperatingSystem(const QString &value);
    QString agentVersion() const { return m_agentVersion; }
    void setAgentVersion(const QString &value);
    QStringList departments() const;
    QStringList operatingSystems() const;

    int step() const { return m_step; }
    QVariantMap errors() const { return m_errors; }
    QString employeeNameError() const { return m_errors.value(QStringLiteral("employeeName")).toString(); }
    QString emailError() const { return m_errors.value(QStringLiteral("email")).toString(); }
    QString vmNameError() const { return m_errors.value(QStringLiteral("vmName")).toString(); }
    QString tailscaleAddressError() const { return m_errors.value(QStringLiteral("tailscaleAddress")).toString(); }
    int departmentIndex() const;
    void setDepartmentIndex(int index);
    int operatingSystemIndex() const;
    void setOperatingSystemIndex(int index);
    bool busy() const { return m_busy; }
    bool done() const { return m_done; }
    QString requestError() const { return m_requestError; }
    QString presetNote() const;
    QString initials() const;
    QString vmNamePlaceholder() const;

    /// "Continue →": checks the step's fields and moves on when they pass.
    Q_INVOKABLE bool advance();
    /// "← Back".
    Q_INVOKABLE void back();
    /// "Add VM" on the review: sends the registration.
    Q_INVOKABLE void submit();
    /// The body of the registration call, as sent.
    QJsonObject registration() const;

Q_SIGNALS:
    void apiChanged();
    void presetAddressChanged();
    void fieldsChanged();
    void stepChanged();
    void errorsChanged();
    void stateChanged();
    /// The server registered the workstation; the opener reloads its store.
    void registered();

private:
    QCoro::Task<> send(QJsonObject body);
    void clearError(const QString &field);
    void setText(QString &member, const QString &value, const QString &field);

    QPointer<ApiClient> m_api;
    QString m_presetAddress;
    QString m_employeeName;
    QString m_email;
    QString m_department;
    QString m_vmName;
    QString m_tailscaleAddress;
    QString m_operatingSystem;
    QString m_agentVersion;
    int m_step = 1;
    QVariantMap m_errors;
    bool m_busy = false;
    bool m_done = false;
    QString m_requestError;
};

} // namespace korvane::workstations
