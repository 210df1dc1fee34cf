/*
 * Runs the DNS filtering area's shared plumbing and its named-policy API. The constructor seeds
 * m_state from the estate and starts a timer whose ticks feed simulateLookup, which asks
 * m_state.decideLookup for a verdict and pushes a DnsQuery event onto m_state.events. Every
 * endpoint is registered through route, which signs the administrator in and checks one capability
 * before the handler runs, and changing handlers then call audit so the change lands in the shared
 * audit trail. Policies live in m_state.policies, each with an append-only list of rule versions
 * hashed by rulesHash and a list of scoped assignments.
 */
#include "demo/dnsfilter/dnsfilterarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/demosettings.h"
#include "demo/organisation.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSet>

namespace korvane::demo {

using namespace dns;

namespace dns {
// Fingerprints a rule list as the lowercase hex SHA-256 of its compact JSON, 64 characters long.
// QJsonObject serialises keys in sorted order, so the hash depends on the rules' order and values,
// not on the order their fields were inserted.
QString rulesHash(const QJsonArray &rules)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(rules).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
            .toHex());
}
} // namespace dns

// The area keeps references to the context's auth service, estate and audit trail, so those must
// outlive it.
DnsFilterArea::DnsFilterArea(DemoContext &context)
    : m_auth(context.auth), m_estate(context.estate), m_auditTrail(context.audit)
{
    m_state.seed(m_estate, QDateTime::currentDateTimeUtc());
    connect(&m_simulation, &QTimer::timeout, this, [this] {
        // Ticks do nothing while the estate or the service catalogue is empty, which also keeps
        // the two modulo operations below from dividing by zero.
        if (m_estate.size() == 0 || m_state.services.isEmpty())
            return;
        // One counter drives two independent round-robins: over at most the first 13 workstations
        // and over all catalogue services. With 20 workstations and 4 services, tick 14 picks
        // workstation 14 % 13 = 1 and service 14 % 4 = 2. The lookup always uses the chosen
        // service's first domain.
        const Workstation &w = m_estate.at(m_simulated % std::min<qsizetype>(m_estate.size(), 13));
        const CatalogService &s = m_state.services.at(m_simulated % m_state.services.size());
        ++m_simulated;
        simulateLookup(w.id, s.domains.first());
    });
    // The simulated agents look something up about every fifth tick of the estate's simulation.
    setSimulationInterval(context.settings.simulateIntervalMs > 0 ? context.settings.simulateIntervalMs * 5 : 0);
}

// Any non-positive interval stops the timer, and a positive one starts it again, restarting the
// countdown at the new interval. A setting of 2000 ms in the constructor arrives here as 10000 ms.
void DnsFilterArea::setSimulationInterval(int ms)
{
    if (ms <= 0) {
        m_simulation.stop();
        return;
    }
    m_simulation.start(ms);
}

const Event &DnsFilterArea::simulateLookup(const QString &vmId, const QString &domain)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The verdict comes from m_state's rules at this moment, and the event stores the result and
    // reason exactly as returned.
    const auto [result, reason] = m_state.decideLookup(domain, vmId, now);
    Event e;
    e.id = m_state.newId(QStringLiteral("ev"));
    e.occurredUtc = now;
    e.virtualMachineId = vmId;
    e.employeeName = employeeName(vmId);
    e.kind = QStringLiteral("DnsQuery");
    e.result = result;
    e.reason = reason;
    e.domain = domain;
    // Only a "Blocked" result raises the severity to Medium and switches the wording, for example
    // "Blocked lookup of example.org" against "Looked up example.org". Every other result counts
    // as informational.
    e.severity = result == QStringLiteral("Blocked") ? QStringLiteral("Medium") : QStringLiteral("Informational");
    e.line = QStringLiteral("%1 %2").arg(result == QStringLiteral("Blocked") ? QStringLiteral("Blocked lookup of")
                                                                            : QStringLiteral("Looked up"),
                                       domain);
    // The newest events sit at the front. The returned reference points into m_state.events, so
    // callers should use it before anything else changes that list.
    m_state.events.push_front(e);
    return m_state.events.front();
}

// Wraps a handler behind sign-in and a capability check. When no administrator is signed in,
// signedInAdministrator fills refusal and that response is returned unchanged. Super
// administrators pass every capability check. Everyone else needs the exact capability string in
// their list, or gets the forbidden() response and the handler never runs.
void DnsFilterArea::route(Router &router, const QByteArray &method, const QString &pattern,
                          const QString &capability, Handler handler)
{
    router.answer(method, pattern,
                  [this, capability, handler = std::move(handler)](const HttpRequest &request,
                                                                    const QStringList &params) {
                      HttpResponse refusal;
                      const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
                      if (!administrator)
                          return refusal;
                      if (!administrator->isSuperAdministrator() &&
                          !administrator->capabilities.contains(capability))
                          return forbidden(QStringLiteral("You do not have permission to do this."));
                      return handler(*administrator, request, params);
                  });
}

// Records a change under the acting administrator's id, email and display name. In the header,
// details defaults to an empty object.
void DnsFilterArea::audit(const Administrator &actor, const QString &type, const QString &summary,
                          const QJsonObject &details)
{
    AuditEvent event;
    event.type = type;
    event.actorId = actor.id;
    event.actorEmail = actor.email;
    event.actorName = actor.displayName;
    event.summary = summary;
    event.details = details;
    m_auditTrail.append(std::move(event));
}

// Returns an empty string for a machine id the estate does not know.
QString DnsFilterArea::employeeName(const QString &vmId) const
{
    const Workstation *w = const_cast<Estate &>(m_estate).find(vmId);
    return w ? w->employeeName : QString();
}

// Lists distinct non-empty employee names in estate order and numbers them by their position in
// the result, not by anything stored. Names [N1, "", N1, N2] give emp-1 N1 and emp-2 N2, so the
// ids shift whenever the estate's names or order change.
QList<QPair<QString, QString>> DnsFilterArea::assignableEmployees() const
{
    QList<QPair<QString, QString>> list;
    QSet<QString> seen;
    for (qsizetype i = 0; i < m_estate.size(); ++i) {
        const QString name = m_estate.at(i).employeeName;
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        list.append({QStringLiteral("emp-%1").arg(list.size() + 1), name});
    }
    return list;
}

// Reads scopeLevel from the body, treating a missing or non-integer value as -1, and accepts only
// levels present in levels. Level 0 drops any subject and label. Level 6 needs subjectId to name a
// workstation in the estate, and level 4 needs a non-empty subjectId. Other accepted levels take
// subject and label as sent. On false, refusal holds a 400 and scope may already be partly
// written.
bool DnsFilterArea::readScope(const QJsonObject &body, const QList<int> &levels, Scope *scope,
                              HttpResponse *refusal) const
{
    const int level = body.value(QStringLiteral("scopeLevel")).toInt(-1);
    if (!levels.contains(level)) {
        *refusal = HttpResponse::message(400, QStringLiteral("This scope level is not supported here."));
        return false;
    }
    scope->level = level;
    scope->subjectId = level == 0 ? QString() : body.value(QStringLiteral("scopeSubjectId")).toString();
    scope->label = level == 0 ? QString() : body.value(QStringLiteral("scopeLabel")).toString();
    if (level == 6 && !const_cast<Estate &>(m_estate).find(scope->subjectId)) {
        *refusal = HttpResponse::message(400, QStringLiteral("Choose a machine."));
        return false;
    }
    if (level == 4 && scope->subjectId.isEmpty()) {
        *refusal = HttpResponse::message(400, QStringLiteral("Choose an employee."));
        return false;
    }
    return true;
}

void DnsFilterArea::addRoutes(Router &router)
{
    addPolicyRoutes(router);
    addCatalogRoutes(router);
    addListRoutes(router);
    addIntegrationRoutes(router);
    addEventRoutes(router);
}

namespace {
// View guards the read-only policy endpoints, and ManagePolicy guards every policy change and the
// employee picker.
const QString View = QStringLiteral("KorvaneDnsView");
const QString ManagePolicy = QStringLiteral("KorvaneDnsManagePolicy");

HttpResponse badBody()
{
    return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
}

// Reports counts rather than contents. ruleCount is the size of the newest version's rule list, or
// 0 for a policy with no versions.
QJsonObject policySummary(const NamedPolicy &p)
{
    return {{QStringLiteral("id"), p.id},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("description"), p.description},
            {QStringLiteral("isTemplate"), p.isTemplate},
            {QStringLiteral("ruleCount"), p.versions.isEmpty() ? 0 : p.versions.last().rules.size()},
            {QStringLiteral("assignmentCount"), p.assignments.size()},
            {QStringLiteral("versionCount"), p.versions.size()}};
}

// Rules as sent: the four kinds, a key and an action; `target` is the server's display text.
std::optional<QJsonArray> readRules(const QJsonValue &value, QString *error)
{
    // An unknown kind, a key that is blank after trimming, or an action other than Block or Allow
    // rejects the whole array. A value that is not an array reads as empty, so a missing rules
    // field gives zero rules rather than an error.
    static const QStringList kinds = {QStringLiteral("Service"), QStringLiteral("Category"),
                                      QStringLiteral("Domain"), QStringLiteral("GitHub")};
    QJsonArray rules;
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString kind = o.value(QStringLiteral("targetKind")).toString();
        const QString key = o.value(QStringLiteral("targetKey")).toString().trimmed();
        const QString action = o.value(QStringLiteral("action")).toString();
        if (!kinds.contains(kind) || key.isEmpty() ||
            (action != QStringLiteral("Block") && action != QStringLiteral("Allow"))) {
            *error = QStringLiteral("Each rule needs a target kind, a target key and an action.");
            return std::nullopt;
        }
        // Each rule is rebuilt from its four known fields, so extra fields are dropped.
        // includeSubdomains is false unless it was sent as a boolean true.
        rules.append(QJsonObject{{QStringLiteral("targetKind"), kind},
                                 {QStringLiteral("targetKey"), key},
                                 {QStringLiteral("includeSubdomains"), o.value(QStringLiteral("includeSubdomains")).toBool()},
                                 {QStringLiteral("action"), action}});
    }
    return rules;
}
} // namespace

void DnsFilterArea::addPolicyRoutes(Router &router)
{
    const QString base = QStringLiteral("/api/korvanedns/policies");
    route(router, "GET", base + QStringLiteral("/assignable-employees"), ManagePolicy,
          [this](const Administrator &, const HttpRequest &, const QStringList &) {
              QJsonArray list;
              for (const auto &[id, name] : assignableEmployees())
                  list.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("displayName"), name}});
              return HttpResponse::json(200, list);
          });
    route(router, "GET", base, View, [this](const Administrator &, const HttpRequest &, const QStringList &) {
        QJsonArray list;
        for (const NamedPolicy &p : m_state.policies)
            list.append(policySummary(p));
        return HttpResponse::json(200, list);
    });
    // Returns a pointer into m_state.policies. Every handler below finishes using it before it
    // appends or removes a policy, since either change can move or drop the element.
    const auto find = [this](const QString &id) -> NamedPolicy * {
        for (NamedPolicy &p : m_state.policies) {
            if (p.id == id)
                return &p;
        }
        return nullptr;
    };
    const auto notFound = [] { return HttpResponse::message(404, QStringLiteral("That policy no longer exists.")); };
    route(router, "GET", base + QStringLiteral("/{}"), View,
          [this, find, notFound](const Administrator &, const HttpRequest &, const QStringList &params) {
              const NamedPolicy *p = find(params[0]);
              if (!p)
                  return notFound();
              QJsonObject detail = policySummary(*p);
              // A policy with no versions reports currentVersion as JSON null.
              if (p->versions.isEmpty()) {
                  detail.insert(QStringLiteral("currentVersion"), QJsonValue());
              } else {
                  const PolicyVersion &v = p->versions.last();
                  QJsonArray rules;
                  for (const QJsonValue &r : v.rules) {
                      QJsonObject o = r.toObject();
                      const QString kind = o.value(QStringLiteral("targetKind")).toString();
                      QString target = o.value(QStringLiteral("targetKey")).toString();
                      // Builds the display text. A Category key is replaced by its catalogue name
                      // when m_state knows it, then prefixed with "Category: ". GitHub keys get
                      // "github.com/", and a Domain with includeSubdomains gets "*.", so key
                      // example.org with subdomains shows "*.example.org". Service keys and plain
                      // domains stay as stored.
                      if (kind == QStringLiteral("Category")) {
                          if (const CatalogCategory *c = m_state.category(target))
                              target = c->name;
                          target = QStringLiteral("Category: ") + target;
                      } else if (kind == QStringLiteral("GitHub")) {
                          target = QStringLiteral("github.com/") + target;
                      } else if (kind == QStringLiteral("Domain") && o.value(QStringLiteral("includeSubdomains")).toBool()) {
                          target = QStringLiteral("*.") + target;
                      }
                      // target is added only to this response copy, and the stored rules keep
                      // their four fields.
                      o.insert(QStringLiteral("target"), target);
                      rules.append(o);
                  }
                  detail.insert(QStringLiteral("currentVersion"),
                                QJsonObject{{QStringLiteral("versionNumber"), v.number},
                                            {QStringLiteral("hash"), v.hash},
                                            {QStringLiteral("rules"), rules}});
              }
              QJsonArray assignments;
              for (const PolicyAssignment &a : p->assignments) {
                  assignments.append(QJsonObject{{QStringLiteral("id"), a.id},
                                                 {QStringLiteral("scopeLevelName"), scopeLevelNames().value(a.level)},
                                                 {QStringLiteral("scopeLabel"), textOrNull(a.label)}});
              }
              detail.insert(QStringLiteral("assignments"), assignments);
              return HttpResponse::json(200, detail);
          });
    route(router, "POST", base + QStringLiteral("/templates/seed"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &) {
              // The default templates come back when an administrator deleted them.
              static const QList<QPair<QString, QString>> defaults = {
                  {QStringLiteral("Baseline security"), QStringLiteral("remote-access")},
                  {QStringLiteral("Focus"), QStringLiteral("social")},
                  {QStringLiteral("Data protection"), QStringLiteral("file-transfer")}};
              int seeded = 0;
              for (const auto &[name, categoryKey] : defaults) {
                  // A default counts as present only if a template with the same name exists, so a
                  // non-template policy with that name does not stop reseeding. If "Focus" is
                  // still there, two templates are added and seeded is 2.
                  const bool present = std::any_of(m_state.policies.cbegin(), m_state.policies.cend(),
                                                   [&](const NamedPolicy &p) { return p.isTemplate && p.name == name; });
                  if (present)
                      continue;
                  NamedPolicy p;
                  p.id = m_state.newId(QStringLiteral("pol"));
                  p.name = name;
                  p.description = QStringLiteral("Blocks the %1 category.").arg(categoryKey);
                  p.isTemplate = true;
                  const QJsonArray rules{QJsonObject{{QStringLiteral("targetKind"), QStringLiteral("Category")},
                                                     {QStringLiteral("targetKey"), categoryKey},
                                                     {QStringLiteral("includeSubdomains"), false},
                                                     {QStringLiteral("action"), QStringLiteral("Block")}}};
                  // Each seeded template starts at version 1 with a single Block rule on its
                  // category, hashed like any saved rule set.
                  p.versions.append({1, rulesHash(rules), rules});
                  m_state.policies.append(p);
                  ++seeded;
              }
              // When all three defaults are present, no audit entry is written, but the reply
              // still reports seeded 0.
              if (seeded > 0)
                  audit(actor, QStringLiteral("KorvaneDnsPolicyTemplatesSeeded"),
                        QStringLiteral("Seeded %1 policy templates").arg(seeded));
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("seeded"), seeded}});
          });
    route(router, "POST", base, ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              const QString name = body.value(QStringLiteral("name")).toString().trimmed();
              if (name.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("A policy needs a name."));
              QString error;
              // The rules are validated before anything is created, so a bad rule leaves the
              // policy list untouched. A valid request creates the policy at version 1 and answers
              // 201 with its summary.
              const std::optional<QJsonArray> rules = readRules(body.value(QStringLiteral("rules")), &error);
              if (!rules)
                  return HttpResponse::message(400, error);
              NamedPolicy p;
              p.id = m_state.newId(QStringLiteral("pol"));
              p.name = name;
              p.description = body.value(QStringLiteral("description")).toString().trimmed();
              p.versions.append({1, rulesHash(*rules), *rules});
              m_state.policies.append(p);
              audit(actor, QStringLiteral("KorvaneDnsPolicyCreated"), QStringLiteral("Created policy %1").arg(name));
              return HttpResponse::json(201, policySummary(p));
          });
    route(router, "PUT", base + QStringLiteral("/{}/rules"), ManagePolicy,
          [this, find, notFound](const Administrator &actor, const HttpRequest &request, const QStringList &params) {
              NamedPolicy *p = find(params[0]);
              if (!p)
                  return notFound();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              QString error;
              const std::optional<QJsonArray> rules = readRules(body.value(QStringLiteral("rules")), &error);
              if (!rules)
                  return HttpResponse::message(400, error);
              // Saving rules never edits a version. It appends the next number, so a policy with 2
              // versions gets version 3 and the older ones stay. An unchanged rule set still adds
              // a version with the same hash. The audit text reads the list size after the append,
              // which equals the new number.
              p->versions.append({int(p->versions.size()) + 1, rulesHash(*rules), *rules});
              audit(actor, QStringLiteral("KorvaneDnsPolicyVersionSaved"),
                    QStringLiteral("Saved version %1 of %2").arg(p->versions.size()).arg(p->name));
              return HttpResponse::json(200, policySummary(*p));
          });
    route(router, "PUT", base + QStringLiteral("/{}"), ManagePolicy,
          [this, find, notFound](const Administrator &actor, const HttpRequest &request, const QStringList &params) {
              NamedPolicy *p = find(params[0]);
              if (!p)
                  return notFound();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              const QString name = body.value(QStringLiteral("name")).toString().trimmed();
              if (name.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("A policy needs a name."));
              // Renaming also replaces the description, which becomes empty when the body omits
              // it. Rules, versions and assignments are untouched.
              p->name = name;
              p->description = body.value(QStringLiteral("description")).toString().trimmed();
              audit(actor, QStringLiteral("KorvaneDnsPolicyRenamed"), QStringLiteral("Renamed a policy to %1").arg(name));
              return HttpResponse::json(200, policySummary(*p));
          });
    route(router, "DELETE", base + QStringLiteral("/assignments/{}"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              // The assignment id is searched across every policy. The first match is removed, and
              // the request ends there.
              for (NamedPolicy &p : m_state.policies) {
                  for (qsizetype i = 0; i < p.assignments.size(); ++i) {
                      if (p.assignments[i].id == params[0]) {
                          p.assignments.removeAt(i);
                          audit(actor, QStringLiteral("KorvaneDnsPolicyUnassigned"),
                                QStringLiteral("Removed an assignment of %1").arg(p.name));
                          return HttpResponse::empty(204);
                      }
                  }
              }
              return HttpResponse::message(404, QStringLiteral("That assignment no longer exists."));
          });
    route(router, "DELETE", base + QStringLiteral("/{}"), ManagePolicy,
          [this, notFound](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              for (qsizetype i = 0; i < m_state.policies.size(); ++i) {
                  if (m_state.policies[i].id == params[0]) {
                      // The name is copied before removeAt because the audit entry needs it after
                      // the element is gone. The policy's versions and assignments go with it.
                      const QString name = m_state.policies[i].name;
                      m_state.policies.removeAt(i);
                      audit(actor, QStringLiteral("KorvaneDnsPolicyDeleted"), QStringLiteral("Deleted policy %1").arg(name));
                      return HttpResponse::empty(204);
                  }
              }
              return notFound();
          });
    route(router, "POST", base + QStringLiteral("/{}/assignments"), ManagePolicy,
          [this, find, notFound](const Administrator &actor, const HttpRequest &request, const QStringList &params) {
              NamedPolicy *p = find(params[0]);
              if (!p)
                  return notFound();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              PolicyAssignment a;
              a.id = m_state.newId(QStringLiteral("as"));
              // Unlike readScope, the level, subject fields and label are taken as sent, and level
              // 0 keeps whatever subject was supplied. A missing scopeLevel reads as -1.
              a.level = body.value(QStringLiteral("scopeLevel")).toInt(-1);
              a.subjectId = body.value(QStringLiteral("subjectId")).toString();
              a.subjectKey = body.value(QStringLiteral("subjectKey")).toString().trimmed();
              a.label = body.value(QStringLiteral("label")).toString();
              // The subject checks for levels 6, 4 and 1 run before the supported-level check, and
              // every other level is refused, so only levels 0, 1, 4 and 6 can be stored. Level 1
              // is keyed by a trimmed department name in subjectKey rather than by subjectId.
              if (a.level == 6 && !m_estate.find(a.subjectId))
                  return HttpResponse::message(400, QStringLiteral("Choose a machine."));
              if (a.level == 4 && a.subjectId.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("Choose an employee."));
              if (a.level == 1 && a.subjectKey.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("Type a department name."));
              if (a.level != 0 && a.level != 1 && a.level != 4 && a.level != 6)
                  return HttpResponse::message(400, QStringLiteral("This scope level is not supported here."));
              p->assignments.append(a);
              audit(actor, QStringLiteral("KorvaneDnsPolicyAssigned"),
                    QStringLiteral("Assigned %1 to %2").arg(p->name, a.label));
              return HttpResponse::json(201, QJsonObject{{QStringLiteral("id"), a.id}});
          });
    route(router, "POST", base + QStringLiteral("/{}/apply"), ManagePolicy,
          [this, find, notFound](const Administrator &actor, const HttpRequest &request, const QStringList &params) {
              // Only templates can be applied. Applying an ordinary policy gets the same 404 as
              // applying a missing one.
              const NamedPolicy *t = find(params[0]);
              if (!t || !t->isTemplate)
                  return notFound();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              const QString name = body.value(QStringLiteral("name")).toString().trimmed();
              if (name.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("A policy needs a name."));
              NamedPolicy p;
              p.id = m_state.newId(QStringLiteral("pol"));
              p.name = name;
              // The template's description is used when the body has no description string, but
              // the name is always required.
              p.description = body.value(QStringLiteral("description")).toString(t->description);
              // The copy takes only the template's newest rules and restarts at version 1 with a
              // freshly computed hash. The template's assignments are not carried over.
              const QJsonArray rules = t->versions.isEmpty() ? QJsonArray() : t->versions.last().rules;
              p.versions.append({1, rulesHash(rules), rules});
              m_state.policies.append(p);
              audit(actor, QStringLiteral("KorvaneDnsPolicyCreated"),
                    QStringLiteral("Created policy %1 from a template").arg(name));
              return HttpResponse::json(201, policySummary(p));
          });
}

} // namespace korvane::demo
