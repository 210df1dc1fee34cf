#pragma once

#include "demo/demosettings.h"
#include "demo/passwords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::demo {

// One tab's access level: None, ReadOnly or ReadWrite.
struct TabAccess {
    QString tab;
    QString level;
};

struct Administrator {
    QString id;
    QString displayName;
    QString email;
    QString role; // SuperAdministrator, Administrator or ReadOnlyMonitor
    QString status = QStringLiteral("Active");
    QString organizationId; // empty: unassigned
    QDateTime lastLoginUtc;
    QDateTime createdUtc;
    bool canExportLogs = false;
    PasswordHash password;
    QByteArray totpSecret;                 // empty: no second factor
    QList<QByteArray> recoveryCodeDigests; // each usable once
    QList<TabAccess> tabAccess;            // every tab, in the console's order
    QStringList capabilities;

    bool isSuperAdministrator() const { return role == QStringLiteral("SuperAdministrator"); }
    // A Super Administrator holds every tab at ReadWrite whatever is stored.
    QString levelOf(const QString &tab) const;
    QJsonObject toJson() const;
};

// The tab names and capability names, in the order the console lists them.
const QStringList &tabNames();
const QStringList &capabilityNames();

struct Employee {
    QString id;
    QString displayName;
    QString jobTitle;
    QString email;
    QString phone;
    QString status = QStringLiteral("Active"); // Active, PendingApproval, Rejected or Disabled
    bool mustChangePassword = false;
    PasswordHash password;
    QString avatarUrl; // empty: none
    QDateTime audioConsentUtc;
    QDateTime remoteControlConsentUtc;
    QDateTime microphoneConsentUtc;
    QDateTime lastLoginUtc; // invalid: never signed in

    QJsonObject toJson() const;
};

struct SsoConnection {
    QString id;
    QString organizationId;
    QString displayName;
    bool enabled = true;
};

// The in-memory organisation the demo server plays, seeded from the settings.
class Organisation {
public:
    explicit Organisation(const DemoSettings &settings);

    Administrator *administratorByEmail(const QString &email);
    // A new account with its role's default tabs and capabilities; the e-mail must be free.
    Administrator &addAdministrator(const QString &displayName, const QString &email, const QString &role,
                                    const QString &password, const QString &organizationId);
    Administrator *administratorById(const QString &id);
    Employee *employeeByEmail(const QString &email);
    Employee *employeeById(const QString &id);
    QList<Employee> &employees() { return m_employees; }
    const QList<Administrator> &administrators() const { return m_administrators; }
    const QList<SsoConnection> &ssoConnections() const { return m_ssoConnections; }
    const SsoConnection *ssoConnection(const QString &id) const;

    static QByteArray recoveryDigest(const QString &code);

private:
    QList<Administrator> m_administrators;
    quint64 m_nextAdministrator = 100;
    QList<Employee> m_employees;
    QList<SsoConnection> m_ssoConnections;
};

QString isoUtc(const QDateTime &time);
// JSON null for an empty text or an invalid time, as the records' optional fields are sent.
QJsonValue textOrNull(const QString &text);
QJsonValue timeOrNull(const QDateTime &time);

} // namespace korvane::demo
