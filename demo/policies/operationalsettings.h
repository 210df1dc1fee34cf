/*
 * Declares the setting definitions and agent releases that OperationalSettings keeps, and the
 * class itself with its HTTP handlers and in-memory state. A SettingDefinition tells how a value
 * is checked and where it may be stored. The class keeps global values by key, one override map
 * per workstation id, and releases newest first with a counter for their ids.
 */
#pragma once

#include "demo/authservice.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

namespace korvane::demo {
class AuditTrail;
}

namespace korvane::demo::policies {

// How a setting's text is checked.
enum class SettingKind { Number, Time, Choice, Boolean };

struct SettingDefinition {
    QString key;
    QString group;
    // Chooses which check problemWith applies.
    SettingKind kind;
    // Allowed values, used only by Choice settings.
    QStringList choices;
    // Set only per workstation; such a key gets no global value.
    bool overrideOnly = false;
    // When false, the setting is organisation-wide and a workstation override is refused.
    bool overridable = true;
    // Seeds the global value; empty for override-only settings.
    QString defaultValue;
};

struct AgentRelease {
    QString id;
    QString version;
    QString channel;
    QDateTime publishedUtc;
    QString minimumSupportedVersion;
    QString hash;
    QString signature;
    QString downloadUrl;
    // Absent when no size was given, and then sent as null.
    std::optional<qint64> sizeBytes;

    QJsonObject toJson() const;
};

// The organisation's operational settings with their per-workstation overrides, and the published agent
// releases. Only Super Administrators change either.
class OperationalSettings {
public:
    OperationalSettings(AuthService &auth, Estate &estate, AuditTrail &audit);

    void addRoutes(Router &router);

    static const QList<SettingDefinition> &definitions();
    // Whether `value` is acceptable for the setting; the refusal's text otherwise.
    static QString problemWith(const SettingDefinition &definition, const QString &value);

    QString globalValue(const QString &key) const { return m_global.value(key); }
    // Returns a copy, empty when the workstation has no overrides.
    const QMap<QString, QString> overridesOf(const QString &virtualMachineId) const
    {
        return m_overrides.value(virtualMachineId);
    }
    const QList<AgentRelease> &releases() const { return m_releases; }

private:
    HttpResponse list(const HttpRequest &request, const QString &id);
    HttpResponse save(const HttpRequest &request, const QString &id);
    HttpResponse clearOverride(const HttpRequest &request, const QString &id, const QString &key);
    HttpResponse listReleases(const HttpRequest &request);
    HttpResponse publish(const HttpRequest &request);
    QJsonArray entries(const QString &id) const;

    AuthService &m_auth;
    Estate &m_estate;
    AuditTrail &m_audit;
    QMap<QString, QString> m_global;
    QHash<QString, QMap<QString, QString>> m_overrides;
    QList<AgentRelease> m_releases;
    // Next release id; ids are this counter written as decimal text.
    int m_nextRelease = 1;
};

} // namespace korvane::demo::policies
