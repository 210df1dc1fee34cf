/*
 * Declares the data model of the demo's DNS filtering service: a catalogue of categories and
 * services, block and allow rules, deny and allow lists, versioned named policies, GitHub, Google
 * and file transfer settings, and an event log. Each record is a plain value struct, and DnsState
 * owns all of them in lists. Rules, list entries and settings carry a Scope that says whether they
 * apply to the organisation, an employee or a workstation. DnsState hands out string ids from one
 * counter and declares the seeding, lookup, decision, assessment and pruning operations over these
 * lists.
 */
#pragma once

#include "demo/dnsfilter/dnsdomains.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace korvane::demo {
class Estate;
}

namespace korvane::demo::dns {

// Whom a rule applies to: level 0 the organisation, 4 an employee, 6 a workstation.
struct Scope {
    int level = 0;
    QString subjectId;
    QString label;
    // Equality looks only at level and subjectId; label is ignored, so two scopes with different
    // labels for the same subject compare equal.
    bool operator==(const Scope &other) const { return level == other.level && subjectId == other.subjectId; }
};

const QStringList &scopeLevelNames();
// The digest that names a rule set's version.
QString rulesHash(const QJsonArray &rules);

struct CatalogCategory {
    QString key, name, risk, description;
    bool isCustom = false;
};

struct CatalogService {
    QString key, name, categoryKey, risk, description, classification;
    QStringList domains, apiDomains, cdnDomains, executables, enforcementMethods;
    bool isCustom = false;
};

struct CatalogRule {
    // targetKind says whether targetKey names an entry in the services list or the categories
    // list.
    QString id, targetKind /*Service|Category*/, targetKey, action /*Block|Allow*/, reason;
    Scope scope;
};

struct Decision {
    bool blocked = false;
    bool hasConflict = false;
    QString explanation;
};

struct ListEntry {
    QString id;
    DomainName name;
    // Entries that do not set a source are marked "Manual".
    QString group, reason, source = QStringLiteral("Manual");
    Scope scope;
    bool enabled = true;
    bool highRisk = false;
    QDateTime expiresUtc;
    QJsonObject toJson() const;
};

struct PolicyVersion {
    int number = 1;
    QString hash;
    QJsonArray rules; // DnsPolicyRule without `target`
};

struct PolicyAssignment {
    QString id;
    int level = 0;
    QString subjectId, subjectKey, label;
};

struct NamedPolicy {
    QString id, name, description;
    bool isTemplate = false;
    QList<PolicyVersion> versions; // oldest first
    QList<PolicyAssignment> assignments;
};

struct GitHubResource {
    QString id, owner, repo;
    Scope scope;
    bool enabled = true;
    QJsonObject permissions; // browser … packages, autoAllowNewRepos
    QJsonObject toJson() const;
};

struct GoogleRule {
    QString id, service, decision;
    Scope scope;
};

struct FileTransferPolicy {
    QString id;
    Scope scope;
    qint64 maxBytes = 0;
    QString listMode = QStringLiteral("Block");
    QStringList allowed, blocked;
    QJsonObject toJson() const;
};

struct Event {
    QString id;
    QDateTime occurredUtc;
    QString virtualMachineId, employeeName, kind, result, severity, line, reason, domain, securityViolationId;
    QJsonObject toJson() const;
};

inline const QStringList &severities()
{
    // A function-local static, built on the first call and returned by reference, so every caller
    // shares one list; it runs from Informational up to Critical.
    static const QStringList list = {QStringLiteral("Informational"), QStringLiteral("Low"),
                                     QStringLiteral("Medium"), QStringLiteral("High"), QStringLiteral("Critical")};
    return list;
}

// Everything the demo's DNS filtering service holds, seeded from a fixed catalogue and the estate.
struct DnsState {
    QList<CatalogCategory> categories;
    QList<CatalogService> services;
    QList<CatalogRule> catalogRules;
    QList<ListEntry> deny, allow;
    QList<NamedPolicy> policies;
    QList<GitHubResource> github;
    QJsonObject githubSettings;
    QList<GoogleRule> google;
    QList<FileTransferPolicy> dlp;
    // A deque lets new events go in at the front cheaply, which keeps the newest-first order.
    std::deque<Event> events; // newest first
    QString notifyAtOrAbove = QStringLiteral("High");
    QJsonObject byIncident;
    int retentionDays = 90;
    // One counter serves every prefix, so ids are unique across kinds: from nextId 1,
    // newId("rule") then newId("deny") gives "rule-1" and "deny-2".
    int nextId = 1;

    // Post-increments nextId, so each call consumes one number even if the id is never stored.
    QString newId(const QString &prefix) { return QStringLiteral("%1-%2").arg(prefix).arg(nextId++); }

    void seed(const Estate &estate, const QDateTime &now);
    void seedCatalog(int *servicesAdded, int *categoriesAdded);
    void seedEvents(const Estate &estate, const QDateTime &now, int count);

    const CatalogCategory *category(const QString &key) const;
    const CatalogService *serviceForDomain(const QString &domain) const;
    // The decision in force for a service or category as seen from one workstation (empty: everyone).
    Decision serviceDecision(const CatalogService &service, const QString &vmId) const;
    Decision categoryDecision(const CatalogCategory &category, const QString &vmId) const;
    // A lookup of `domain` from a workstation: the result and the reason.
    QPair<QString, QString> decideLookup(const QString &domain, const QString &vmId, const QDateTime &now) const;

    QJsonObject assess(const DomainName &name) const;
    void prune(const QDateTime &now);
};

} // namespace korvane::demo::dns
