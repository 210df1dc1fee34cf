/*
 * Holds the DNS filter's demo data and decides lookups against it. JSON output for list entries,
 * GitHub resources and file-transfer policies shares putScope for the scope fields. decideLookup
 * resolves a domain for one workstation in a fixed order: in-force allowlist entries, then
 * denylist entries, then the catalog rule for the service owning the domain, else allowed;
 * serviceDecision and categoryDecision explain the catalog step and flag disagreeing rules. seed
 * fills every collection and then calls seedEvents, which stores generated events newest first,
 * the order prune relies on when dropping old events from the back.
 */
#include "demo/dnsfilter/dnsstate.h"

#include "demo/organisation.h"
#include "demo/workstations.h"

#include <QRandomGenerator>

#include <algorithm>

namespace korvane::demo::dns {

// The position in this list is the numeric scope level: 0 is Organization and 6 is Vm, the only
// two levels the lookup code below acts on.
const QStringList &scopeLevelNames()
{
    static const QStringList names = {QStringLiteral("Organization"), QStringLiteral("Department"),
                                      QStringLiteral("Team"),         QStringLiteral("Role"),
                                      QStringLiteral("Employee"),     QStringLiteral("VmGroup"),
                                      QStringLiteral("Vm")};
    return names;
}

namespace {
void putScope(QJsonObject &o, const Scope &scope)
{
    o.insert(QStringLiteral("scopeLevel"), scope.level);
    // Empty subject and label go through textOrNull instead of being written as text.
    o.insert(QStringLiteral("scopeSubjectId"), textOrNull(scope.subjectId));
    o.insert(QStringLiteral("scopeLabel"), textOrNull(scope.label));
}

// Only organisation-wide entries and entries for exactly this machine apply; levels 1 to 5 never
// match here, and an empty vmId matches organisation entries only.
bool appliesTo(const Scope &scope, const QString &vmId)
{
    return scope.level == 0 || (scope.level == 6 && !vmId.isEmpty() && scope.subjectId == vmId);
}

bool matches(const ListEntry &entry, const QString &domain)
{
    // A wildcard entry defers to isWithin against its stored domain; a plain entry needs exactly
    // the same domain text.
    return entry.name.includeSubdomains ? isWithin(domain, entry.name.domain) : domain == entry.name.domain;
}

bool inForce(const ListEntry &entry, const QDateTime &now)
{
    // An invalid expiry means no expiry; an entry whose expiry equals now is already out of force.
    return entry.enabled && (!entry.expiresUtc.isValid() || entry.expiresUtc > now);
}

QString verb(bool blocked)
{
    return blocked ? QStringLiteral("Blocked") : QStringLiteral("Allowed");
}
} // namespace

// Serialises an entry for the list routes; display carries the name as shown to users, wildcard
// form included, next to the bare domain.
QJsonObject ListEntry::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("domain"), name.domain},
                  {QStringLiteral("display"), name.display()},
                  {QStringLiteral("group"), textOrNull(group)},
                  {QStringLiteral("reason"), textOrNull(reason)},
                  {QStringLiteral("source"), source},
                  {QStringLiteral("enabled"), enabled},
                  {QStringLiteral("expiresUtc"), timeOrNull(expiresUtc)}};
    putScope(o, scope);
    return o;
}

QJsonObject GitHubResource::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("owner"), owner},
                  {QStringLiteral("repo"), textOrNull(repo)},
                  {QStringLiteral("enabled"), enabled}};
    putScope(o, scope);
    // Pairs each permission key stored in permissions with the allowX field name the JSON uses; a
    // key missing from permissions comes out as false, because an absent QJsonValue converts to
    // false.
    static const QList<QPair<const char *, const char *>> fields = {
        {"browser", "allowBrowser"}, {"clone", "allowClone"},     {"fetch", "allowFetch"},
        {"pull", "allowPull"},       {"push", "allowPush"},       {"createBranch", "allowCreateBranch"},
        {"api", "allowApi"},         {"actions", "allowActions"}, {"releases", "allowReleases"},
        {"packages", "allowPackages"}};
    for (const auto &[form, field] : fields)
        o.insert(QString::fromLatin1(field), permissions.value(QString::fromLatin1(form)).toBool());
    o.insert(QStringLiteral("autoAllowNewRepos"), permissions.value(QStringLiteral("autoAllowNewRepos")).toBool());
    return o;
}

QJsonObject FileTransferPolicy::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("maxBytes"), maxBytes},
                  {QStringLiteral("listMode"), listMode},
                  {QStringLiteral("allowedExtensions"), QJsonArray::fromStringList(allowed)},
                  {QStringLiteral("blockedExtensions"), QJsonArray::fromStringList(blocked)}};
    putScope(o, scope);
    return o;
}

QJsonObject Event::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("occurredUtc"), isoUtc(occurredUtc)},
            {QStringLiteral("virtualMachineId"), virtualMachineId},
            {QStringLiteral("employeeName"), textOrNull(employeeName)},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("result"), result},
            {QStringLiteral("severity"), severity},
            {QStringLiteral("line"), line},
            {QStringLiteral("reason"), textOrNull(reason)},
            {QStringLiteral("securityViolationId"), textOrNull(securityViolationId)}};
}

// Linear scan returning the first category with the key, or null; the pointer stays valid only
// while categories is unchanged.
const CatalogCategory *DnsState::category(const QString &key) const
{
    for (const CatalogCategory &c : categories) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

// Services are tried in order and both ordinary and API domains count, so when two services cover
// the same domain the earlier one wins.
const CatalogService *DnsState::serviceForDomain(const QString &domain) const
{
    for (const CatalogService &s : services) {
        for (const QStringList *list : {&s.domains, &s.apiDomains}) {
            for (const QString &d : *list) {
                if (isWithin(domain, d))
                    return &s;
            }
        }
    }
    return nullptr;
}

namespace {
// The rule for a target as seen from a workstation: its own rule first, then the organisation's.
const CatalogRule *ruleFor(const QList<CatalogRule> &rules, const QString &kind, const QString &key,
                           const QString &vmId)
{
    // A rule for this machine returns at once, the first one found; organisation rules keep
    // overwriting this pointer, so the last matching one in the list is the fallback. Rules at any
    // other level are skipped.
    const CatalogRule *organisation = nullptr;
    for (const CatalogRule &r : rules) {
        if (r.targetKind != kind || r.targetKey != key)
            continue;
        if (r.scope.level == 6 && !vmId.isEmpty() && r.scope.subjectId == vmId)
            return &r;
        if (r.scope.level == 0)
            organisation = &r;
    }
    return organisation;
}

QString whereText(const CatalogRule &rule)
{
    // ruleFor returns only level 0 or level 6 rules, so every non-zero level reaching here is a
    // machine rule.
    return rule.scope.level == 0 ? QStringLiteral("for everyone") : QStringLiteral("for this machine");
}
} // namespace

// A service's own rule wins over its category's rule. Example: a category rule Block and an
// organisation-wide service rule Allow give blocked false and "Allowed for everyone by a service
// rule, overriding the block rule on <category name>.", with hasConflict set.
Decision DnsState::serviceDecision(const CatalogService &service, const QString &vmId) const
{
    const CatalogRule *own = ruleFor(catalogRules, QStringLiteral("Service"), service.key, vmId);
    const CatalogRule *group = ruleFor(catalogRules, QStringLiteral("Category"), service.categoryKey, vmId);
    const CatalogCategory *cat = category(service.categoryKey);
    // Falls back to the raw key when the catalog has no category of that key.
    const QString categoryName = cat ? cat->name : service.categoryKey;
    Decision d;
    if (own) {
        d.blocked = own->action == QStringLiteral("Block");
        d.explanation = QStringLiteral("%1 %2 by a service rule").arg(verb(d.blocked), whereText(*own));
        if (group && group->action != own->action) {
            d.hasConflict = true;
            d.explanation += QStringLiteral(", overriding the %1 rule on %2")
                                 .arg(group->action == QStringLiteral("Block") ? QStringLiteral("block")
                                                                               : QStringLiteral("allow"),
                                      categoryName);
        }
        d.explanation += u'.';
    } else if (group) {
        d.blocked = group->action == QStringLiteral("Block");
        d.explanation =
            QStringLiteral("%1 %2 through the category %3.").arg(verb(d.blocked), whereText(*group), categoryName);
    } else {
        // With neither rule, blocked is not assigned and only the explanation is set.
        d.explanation = QStringLiteral("No rule — allowed by default.");
    }
    return d;
}

// Explains one category's rule as seen from a machine; services' own rules never change blocked
// here, they are only looked at to report a conflict.
Decision DnsState::categoryDecision(const CatalogCategory &c, const QString &vmId) const
{
    const CatalogRule *rule = ruleFor(catalogRules, QStringLiteral("Category"), c.key, vmId);
    Decision d;
    if (!rule) {
        d.explanation = QStringLiteral("No rule — allowed by default.");
        return d;
    }
    d.blocked = rule->action == QStringLiteral("Block");
    d.explanation = QStringLiteral("%1 %2 by a category rule.").arg(verb(d.blocked), whereText(*rule));
    // A service rule that says the opposite inside this category is a conflict worth showing.
    for (const CatalogService &s : services) {
        if (s.categoryKey != c.key)
            continue;
        const CatalogRule *own = ruleFor(catalogRules, QStringLiteral("Service"), s.key, vmId);
        if (own && own->action != rule->action) {
            d.hasConflict = true;
            d.explanation += QStringLiteral(" %1 is %2 by its own rule.")
                                 .arg(s.name, own->action == QStringLiteral("Block") ? QStringLiteral("blocked")
                                                                                     : QStringLiteral("allowed"));
            // Only the first disagreeing service, in services order, is named.
            break;
        }
    }
    return d;
}

// Returns the result text and a reason. The allowlist is checked before the denylist, so an
// in-force allow entry beats any deny entry for the same domain. A deny entry with a group reports
// the group, e.g. "Denylist: Malware & phishing", which seedEvents reads to raise severity.
// Catalog allows and the default both give an empty reason.
QPair<QString, QString> DnsState::decideLookup(const QString &domain, const QString &vmId,
                                               const QDateTime &now) const
{
    for (const ListEntry &e : allow) {
        if (inForce(e, now) && appliesTo(e.scope, vmId) && matches(e, domain))
            return {QStringLiteral("Allowed"), QStringLiteral("Allowlist: %1").arg(e.name.display())};
    }
    for (const ListEntry &e : deny) {
        if (inForce(e, now) && appliesTo(e.scope, vmId) && matches(e, domain)) {
            return {QStringLiteral("Blocked"),
                    QStringLiteral("Denylist: %1").arg(e.group.isEmpty() ? e.name.display() : e.group)};
        }
    }
    if (const CatalogService *s = serviceForDomain(domain)) {
        const Decision d = serviceDecision(*s, vmId);
        if (d.blocked)
            return {QStringLiteral("Blocked"), QStringLiteral("%1: %2").arg(s->name, d.explanation)};
        return {QStringLiteral("Allowed"), QString()};
    }
    return {QStringLiteral("Allowed"), QString()};
}

// Finds enabled deny entries an allow entry for name would overlap: a deny wildcard covering name,
// the same domain, or a wildcard name covering the deny domain. Expiry is not checked, so an
// enabled but expired entry still counts. highRisk is true if any overlapping entry is high risk;
// the allow route uses it to demand acknowledgement.
QJsonObject DnsState::assess(const DomainName &name) const
{
    QJsonArray bypasses;
    bool highRisk = false;
    for (const ListEntry &e : deny) {
        if (!e.enabled)
            continue;
        const bool overlaps = (e.name.includeSubdomains && isWithin(name.domain, e.name.domain)) ||
                              name.domain == e.name.domain ||
                              (name.includeSubdomains && isWithin(e.name.domain, name.domain));
        if (!overlaps)
            continue;
        highRisk = highRisk || e.highRisk;
        bypasses.append(QJsonObject{{QStringLiteral("id"), e.id},
                                    {QStringLiteral("domain"), e.name.domain},
                                    {QStringLiteral("includeSubdomains"), e.name.includeSubdomains},
                                    {QStringLiteral("group"), textOrNull(e.group)},
                                    {QStringLiteral("highRisk"), e.highRisk}});
    }
    return {{QStringLiteral("highRisk"), highRisk}, {QStringLiteral("bypasses"), bypasses}};
}

void DnsState::prune(const QDateTime &now)
{
    // Example: with retentionDays 30, every event older than now minus 30 days is due for removal.
    const QDateTime cutoff = now.addDays(-retentionDays);
    // Pops from the back and stops at the first event recent enough, which removes every old event
    // only while events is ordered newest first.
    while (!events.empty() && events.back().occurredUtc < cutoff)
        events.pop_back();
}

namespace {
// Dereferences the parsed name directly, so text must be a domain parseDomain accepts; the seed
// passes only fixed literals.
ListEntry entry(DnsState &s, const QString &text, const QString &group, const QString &reason, bool highRisk = false)
{
    ListEntry e;
    e.id = s.newId(QStringLiteral("le"));
    e.name = *parseDomain(text);
    e.group = group;
    e.reason = reason;
    e.highRisk = highRisk;
    return e;
}

// Wraps one rule in an array so several can be joined with the operator+ below into a policy
// version's rule list.
QJsonArray rule(const QString &kind, const QString &key, const QString &action, bool sub = false)
{
    return {QJsonObject{{QStringLiteral("targetKind"), kind},
                        {QStringLiteral("targetKey"), key},
                        {QStringLiteral("includeSubdomains"), sub},
                        {QStringLiteral("action"), action}}};
}

// Takes the left array by value and appends each element of the right, so a chained a + b + c
// keeps the rules in written order.
QJsonArray operator+(QJsonArray a, const QJsonArray &b)
{
    for (const QJsonValue &v : b)
        a.append(v);
    return a;
}
} // namespace

// Replaces the catalog rules and appends to the lists, policies and other collections; the catalog
// is seeded first because the events generated at the end look up services through it.
// Machine-scoped samples are added only when the estate has at least one workstation.
void DnsState::seed(const Estate &estate, const QDateTime &now)
{
    int services = 0;
    int categoriesAdded = 0;
    seedCatalog(&services, &categoriesAdded);
    const QString firstVm = estate.size() > 0 ? estate.at(0).id : QString();
    // Label of the form "employee · machine" for the first workstation; empty with an empty
    // estate.
    const QString firstLabel =
        estate.size() > 0 ? QStringLiteral("%1 · %2").arg(estate.at(0).employeeName, estate.at(0).name) : QString();
    catalogRules = {
        {newId(QStringLiteral("cr")), QStringLiteral("Category"), QStringLiteral("vpn-proxy"), QStringLiteral("Block"),
         QStringLiteral("Hides traffic from the filter"), {}},
        {newId(QStringLiteral("cr")), QStringLiteral("Category"), QStringLiteral("remote-access"),
         QStringLiteral("Block"), QString(), {}},
        {newId(QStringLiteral("cr")), QStringLiteral("Service"), QStringLiteral("teamviewer"), QStringLiteral("Allow"),
         QStringLiteral("Vendor support sessions"), {}},
        {newId(QStringLiteral("cr")), QStringLiteral("Service"), QStringLiteral("tiktok"), QStringLiteral("Block"),
         QString(), {}},
        {newId(QStringLiteral("cr")), QStringLiteral("Category"), QStringLiteral("file-transfer"),
         QStringLiteral("Block"), QString(), {}},
    };
    if (!firstVm.isEmpty()) {
        catalogRules.append({newId(QStringLiteral("cr")), QStringLiteral("Service"), QStringLiteral("youtube"),
                             QStringLiteral("Block"), QStringLiteral("Focus hours"),
                             {6, firstVm, firstLabel}});
    }

    // Each domain becomes its own deny entry sharing the group, reason, high-risk flag and source;
    // source defaults to "Manual".
    const auto add = [this](const QStringList &domains, const QString &group, const QString &reason, bool high,
                            const QString &source = QStringLiteral("Manual")) {
        for (const QString &d : domains) {
            ListEntry e = entry(*this, d, group, reason, high);
            e.source = source;
            deny.append(e);
        }
    };
    add({QStringLiteral("*.wetransfer.com"), QStringLiteral("sendspace.com"), QStringLiteral("filemail.com"),
         QStringLiteral("transfernow.net"), QStringLiteral("fromsmash.com")},
        QStringLiteral("File-transfer services"), QStringLiteral("Data leaves the estate"), false);
    add({QStringLiteral("*.dropbox.com"), QStringLiteral("mega.nz"), QStringLiteral("pcloud.com"),
         QStringLiteral("mediafire.com"), QStringLiteral("icedrive.net")},
        QStringLiteral("Consumer cloud storage"), QStringLiteral("Personal storage"), false);
    add({QStringLiteral("file.io"), QStringLiteral("anonfiles.example"), QStringLiteral("tmpfiles.org"),
         QStringLiteral("transfer.sh"), QStringLiteral("0x0.st")},
        QStringLiteral("Data-drop / temporary-file / anonymous-share services"), QStringLiteral("Anonymous drop"),
        true);
    add({QStringLiteral("sites.google.com"), QStringLiteral("drive.usercontent.google.com")},
        QStringLiteral("Google file-sharing surfaces"), QStringLiteral("Sharing outside the company"), false);
    add({QStringLiteral("*.evil-payload.example"), QStringLiteral("*.phish-login.example"),
         QStringLiteral("*.malware-cdn.example"), QStringLiteral("stealer-c2.example"),
         QStringLiteral("ransom-note.example"), QStringLiteral("*.credential-harvest.example")},
        QStringLiteral("Malware & phishing"), QStringLiteral("Known threat"), true, QStringLiteral("ThreatFeed"));
    add({QStringLiteral("*.coinminer.example"), QStringLiteral("cryptojack.example"),
         QStringLiteral("miningpool.example")},
        QStringLiteral("Cryptomining"), QStringLiteral("Mining scripts"), true, QStringLiteral("ThreatFeed"));
    add({QStringLiteral("*.ads-tracker.example"), QStringLiteral("pixel-track.example"),
         QStringLiteral("beacon-metrics.example"), QStringLiteral("ad-network.example")},
        QStringLiteral("Trackers"), QString(), false, QStringLiteral("BlocklistFeed"));
    add({QStringLiteral("gamblingsite.example"), QStringLiteral("casino-online.example"),
         QStringLiteral("bet-now.example"), QStringLiteral("poker-room.example")},
        QString(), QStringLiteral("Not for work"), false);
    add({QStringLiteral("*.torrent-index.example"), QStringLiteral("magnet-links.example"),
         QStringLiteral("piratebay.example")},
        QString(), QStringLiteral("Piracy"), false);
    add({QStringLiteral("oldtool.example"), QStringLiteral("trial-expired.example")}, QString(),
        QStringLiteral("Temporary block"), false);
    // The last add call left oldtool.example and then trial-expired.example at the end: the last
    // is disabled and the one before it expired two days ago, so inForce rejects both, though
    // assess still sees oldtool.example because it is enabled.
    deny.last().enabled = false;
    deny[deny.size() - 2].expiresUtc = now.addDays(-2);

    ListEntry staging = entry(*this, QStringLiteral("staging.partner.example"), QString(),
                              QStringLiteral("Partner testing"));
    allow.append(staging);
    ListEntry team = entry(*this, QStringLiteral("youtube.com"), QStringLiteral("Training"),
                           QStringLiteral("Training videos"));
    // On the first machine, decideLookup then allows youtube.com itself from the allowlist before
    // the catalog's youtube block rule for that machine is consulted.
    if (!firstVm.isEmpty())
        team.scope = {6, firstVm, firstLabel};
    allow.append(team);
    allow.append(entry(*this, QStringLiteral("docs.partner.example"), QString(), QString()));
    // This allow entry expires fourteen days after now.
    allow.last().expiresUtc = now.addDays(14);

    // Each policy starts at version 1 with the hash of its rules; the returned pointer points into
    // policies and is used before the next append, because a later append may move the elements.
    const auto policy = [this](const QString &name, const QString &description, bool templ, const QJsonArray &rules) {
        NamedPolicy p;
        p.id = newId(QStringLiteral("pol"));
        p.name = name;
        p.description = description;
        p.isTemplate = templ;
        p.versions.append({1, rulesHash(rules), rules});
        policies.append(p);
        return &policies.last();
    };
    policy(QStringLiteral("Baseline security"), QStringLiteral("Blocks remote access, VPNs and data drops."), true,
           rule(QStringLiteral("Category"), QStringLiteral("remote-access"), QStringLiteral("Block")) +
               rule(QStringLiteral("Category"), QStringLiteral("vpn-proxy"), QStringLiteral("Block")));
    policy(QStringLiteral("Focus"), QStringLiteral("Keeps social and video sites away during work."), true,
           rule(QStringLiteral("Category"), QStringLiteral("social"), QStringLiteral("Block")) +
               rule(QStringLiteral("Category"), QStringLiteral("video"), QStringLiteral("Block")) +
               rule(QStringLiteral("Category"), QStringLiteral("gaming"), QStringLiteral("Block")));
    NamedPolicy *engineering =
        policy(QStringLiteral("Engineering"), QStringLiteral("Developers' access"), false,
               rule(QStringLiteral("Service"), QStringLiteral("pastebin"), QStringLiteral("Block")) +
                   rule(QStringLiteral("GitHub"), QStringLiteral("korvane-labs"), QStringLiteral("Allow")));
    // Version 2 repeats version 1's rules and adds a wildcard Domain allow rule, so each version
    // holds its full rule list rather than a difference.
    const QJsonArray v2 = engineering->versions.first().rules +
                          rule(QStringLiteral("Domain"), QStringLiteral("registry.internal.example"),
                               QStringLiteral("Allow"), true);
    engineering->versions.append({2, rulesHash(v2), v2});
    engineering->assignments.append({newId(QStringLiteral("as")), 1, {}, QStringLiteral("Engineering"),
                                     QStringLiteral("Department: Engineering")});
    policy(QStringLiteral("Contractors"), QString(), false,
           rule(QStringLiteral("Category"), QStringLiteral("cloud-storage"), QStringLiteral("Block")));

    // push governs both pushing and branch creation; API, actions, releases, packages and
    // auto-allow all start off.
    const auto perms = [](bool push) {
        return QJsonObject{{QStringLiteral("browser"), true}, {QStringLiteral("clone"), true},
                           {QStringLiteral("fetch"), true},   {QStringLiteral("pull"), true},
                           {QStringLiteral("push"), push},    {QStringLiteral("createBranch"), push},
                           {QStringLiteral("api"), false},    {QStringLiteral("actions"), false},
                           {QStringLiteral("releases"), false}, {QStringLiteral("packages"), false},
                           {QStringLiteral("autoAllowNewRepos"), false}};
    };
    github.append({newId(QStringLiteral("gh")), QStringLiteral("korvane-labs"), QString(), {}, true, perms(true)});
    // Only the organisation-wide korvane-labs resource auto-allows new repositories.
    github.last().permissions.insert(QStringLiteral("autoAllowNewRepos"), true);
    github.append({newId(QStringLiteral("gh")), QStringLiteral("korvane-labs"), QStringLiteral("console"),
                   firstVm.isEmpty() ? Scope{} : Scope{6, firstVm, estate.at(0).name}, true, perms(false)});
    github.append({newId(QStringLiteral("gh")), QStringLiteral("old-vendor"), QString(), {}, false, perms(false)});
    githubSettings = {{QStringLiteral("blockUnapprovedResources"), false},
                      {QStringLiteral("requireCompanyAccount"), true},
                      {QStringLiteral("auditOnly"), false}};

    google.append({newId(QStringLiteral("gw")), QStringLiteral("Gmail"), QStringLiteral("Allow"), {}});
    google.append({newId(QStringLiteral("gw")), QStringLiteral("Drive"), QStringLiteral("Block"), {}});
    if (!firstVm.isEmpty())
        google.append({newId(QStringLiteral("gw")), QStringLiteral("Drive"), QStringLiteral("Allow"),
                       {6, firstVm, estate.at(0).name}});
    // Scoped to the second workstation when there is one; otherwise a default Scope{}.
    google.append({newId(QStringLiteral("gw")), QStringLiteral("Photos"), QStringLiteral("Block"),
                   estate.size() > 1 ? Scope{6, estate.at(1).id, estate.at(1).name} : Scope{}});

    FileTransferPolicy org;
    org.id = newId(QStringLiteral("ft"));
    // 104857600 bytes is 100 × 1024 × 1024, i.e. 100 MiB; the first machine's override below
    // allows 1572864 bytes, 1.5 MiB, and switches listMode to Allow.
    org.maxBytes = 104857600;
    org.blocked = {QStringLiteral("exe"), QStringLiteral("msi"), QStringLiteral("dll"), QStringLiteral("bat"),
                   QStringLiteral("cmd"), QStringLiteral("ps1"), QStringLiteral("vbs"), QStringLiteral("js")};
    org.allowed = {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("png")};
    dlp.append(org);
    if (!firstVm.isEmpty()) {
        FileTransferPolicy override = org;
        override.id = newId(QStringLiteral("ft"));
        override.scope = {6, firstVm, estate.at(0).name};
        override.maxBytes = 1572864;
        override.listMode = QStringLiteral("Allow");
        dlp.append(override);
    }

    byIncident = {{QStringLiteral("DnsBypassAttempt"), QStringLiteral("High")},
                  {QStringLiteral("DnsTamperAttempt"), QStringLiteral("Critical")},
                  {QStringLiteral("DnsMalwareDomain"), QStringLiteral("High")},
                  {QStringLiteral("DnsBlockedFileTransfer"), QStringLiteral("Medium")},
                  {QStringLiteral("DnsUnapprovedGitHub"), QStringLiteral("Low")},
                  {QStringLiteral("DnsPersonalAccountSignIn"), QStringLiteral("Medium")},
                  {QStringLiteral("DnsDLPViolation"), QStringLiteral("High")}};
    // Events are generated last, after all lists and rules exist, because their lookup results
    // depend on them.
    seedEvents(estate, now, 5000);
}

void DnsState::seedEvents(const Estate &estate, const QDateTime &now, int count)
{
    // An empty estate yields no events, since every event needs a workstation.
    if (estate.size() == 0)
        return;
    // A fixed seed makes the generated events the same on every run for the same estate, catalog,
    // lists and now.
    QRandomGenerator random(20251216);
    QStringList domains;
    // Takes the first domain of each service, so each catalog service needs at least one domain.
    for (const CatalogService &s : services)
        domains.append(s.domains.first());
    for (const ListEntry &e : deny)
        domains.append(e.name.includeSubdomains ? QStringLiteral("www.") + e.name.domain : e.name.domain);
    // 45 days in seconds: 45 × 24 × 3600 = 3,888,000.
    const qint64 span = qint64(45) * 24 * 3600;
    std::vector<Event> made;
    made.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Workstations are drawn only from the first 40 in the estate.
        const Workstation &w = estate.at(qsizetype(random.bounded(int(std::min<qsizetype>(estate.size(), 40)))));
        Event e;
        e.id = QStringLiteral("ev-%1").arg(i + 1);
        // A quarter of the events fall in the last day, so the summary has something to say.
        const qint64 back = i % 4 == 0 ? qint64(random.bounded(24 * 3600)) : qint64(random.bounded(int(span)));
        e.occurredUtc = now.addSecs(-back);
        e.virtualMachineId = w.id;
        e.employeeName = w.employeeName;
        // Rolls 0–69 give a DNS query (70%), 70–79 a web request, 80–87 a file transfer, 88–93
        // GitHub, 94–96 a bypass, 97 tamper, 98 identity and 99 an application start.
        const int roll = int(random.bounded(100));
        if (roll < 70) {
            e.kind = QStringLiteral("DnsQuery");
            e.domain = domains.at(int(random.bounded(int(domains.size()))));
            // Each lookup is decided against the lists as they stand at now, not at the event's
            // own time, so entries already expired by now are ignored even for older events.
            const auto [result, reason] = decideLookup(e.domain, w.id, now);
            e.result = result;
            e.reason = reason;
            e.line = QStringLiteral("%1 %2").arg(result == QStringLiteral("Blocked") ? QStringLiteral("Blocked lookup of")
                                                                                    : QStringLiteral("Looked up"),
                                               e.domain);
        } else if (roll < 80) {
            e.kind = QStringLiteral("WebRequest");
            e.domain = domains.at(int(random.bounded(int(domains.size()))));
            e.result = QStringLiteral("Alerted");
            e.line = QStringLiteral("Opened https://%1/").arg(e.domain);
            e.reason = QStringLiteral("Watched category");
        } else if (roll < 88) {
            e.kind = QStringLiteral("FileTransfer");
            // bounded(2) gives 0 or 1; 1 means Blocked, so about half the transfers are blocked.
            e.result = random.bounded(2) ? QStringLiteral("Blocked") : QStringLiteral("Allowed");
            const bool blocked = e.result == QStringLiteral("Blocked");
            e.line = blocked ? QStringLiteral("Upload of report-%1.exe").arg(random.bounded(100))
                             : QStringLiteral("Upload of report-%1.pdf").arg(random.bounded(100));
            e.reason = blocked ? QStringLiteral("File type blocked") : QString();
        } else if (roll < 94) {
            e.kind = QStringLiteral("GitHub");
            // Any non-zero value of bounded(3) means Allowed, so about two in three pushes are
            // allowed.
            e.result = random.bounded(3) ? QStringLiteral("Allowed") : QStringLiteral("Blocked");
            e.line = QStringLiteral("git push to github.com/korvane-labs/console");
        } else if (roll < 97) {
            e.kind = QStringLiteral("Bypass");
            e.result = QStringLiteral("Blocked");
            e.line = QStringLiteral("Encrypted DNS resolver contacted");
            e.reason = QStringLiteral("DnsBypassAttempt");
        } else if (roll < 98) {
            e.kind = QStringLiteral("Tamper");
            e.result = QStringLiteral("Alerted");
            e.line = QStringLiteral("Hosts file changed");
            e.reason = QStringLiteral("DnsTamperAttempt");
        } else if (roll < 99) {
            e.kind = QStringLiteral("Identity");
            e.result = QStringLiteral("Alerted");
            e.line = QStringLiteral("Personal account sign-in");
        } else {
            e.kind = QStringLiteral("Application");
            e.result = QStringLiteral("Blocked");
            e.line = QStringLiteral("AnyDesk.exe started");
        }
        // The first matching case sets severity: tamper is Critical, bypasses and lookups blocked
        // by a group whose name starts with "Malware" are High, other blocks Medium, alerts Low,
        // the rest Informational.
        if (e.kind == QStringLiteral("Tamper"))
            e.severity = QStringLiteral("Critical");
        else if (e.kind == QStringLiteral("Bypass") || e.reason.startsWith(QStringLiteral("Denylist: Malware")))
            e.severity = QStringLiteral("High");
        else if (e.result == QStringLiteral("Blocked"))
            e.severity = QStringLiteral("Medium");
        else if (e.result == QStringLiteral("Alerted"))
            e.severity = QStringLiteral("Low");
        else
            e.severity = QStringLiteral("Informational");
        // Compares positions in severities(): an event gets a violation id when its severity sits
        // at or after notifyAtOrAbove's position in that list.
        if (severities().indexOf(e.severity) >= severities().indexOf(notifyAtOrAbove))
            e.securityViolationId = QStringLiteral("sv-dns-%1").arg(i + 1);
        made.push_back(std::move(e));
    }
    // Sorted newest first before being appended, the order prune relies on.
    std::sort(made.begin(), made.end(),
              [](const Event &a, const Event &b) { return a.occurredUtc > b.occurredUtc; });
    for (Event &e : made)
        events.push_back(std::move(e));
}

} // namespace korvane::demo::dns
