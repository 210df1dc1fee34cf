/*
 * Registers the DNS catalog HTTP routes on a Router. Two GET endpoints list services and
 * categories, each with its effective decision for an optional vmId and the rules aimed at it. The
 * write endpoints set, bulk-set and clear catalog rules, seed the defaults, and add or remove
 * custom services and categories. Every handler reads and changes the shared m_state directly
 * (services, categories, catalogRules). Both rule writes go through setRule, which updates a rule
 * with an equal scope instead of adding a second one. Custom services and categories get keys
 * built as "custom-" plus slug(name).
 */
#include "demo/apiguard.h"
#include "demo/dnsfilter/dnsfilterarea.h"
#include "demo/organisation.h"

#include <QSet>
#include <algorithm>

namespace korvane::demo {

using namespace dns;

namespace {
// Permission passed to route() for the two GET listings; every write endpoint in this file passes
// ManagePolicy instead.
const QString View = QStringLiteral("KorvaneDnsView");
const QString ManagePolicy = QStringLiteral("KorvaneDnsManagePolicy");

// Gives both listings the same three-field shape for the "effective" entry, whether the decision
// came from serviceDecision or categoryDecision.
QJsonObject decisionJson(const Decision &d)
{
    return {{QStringLiteral("blocked"), d.blocked},
            {QStringLiteral("hasConflict"), d.hasConflict},
            {QStringLiteral("explanation"), d.explanation}};
}

// Scans the whole rule list and keeps a rule only if both kind and key match, so a service and a
// category that share a key never show each other's rules. It is called once per listed item, so a
// listing costs items × rules comparisons.
QJsonArray rulesJson(const QList<CatalogRule> &rules, const QString &kind, const QString &key)
{
    QJsonArray list;
    for (const CatalogRule &r : rules) {
        if (r.targetKind != kind || r.targetKey != key)
            continue;
        list.append(QJsonObject{{QStringLiteral("id"), r.id},
                                {QStringLiteral("action"), r.action},
                                {QStringLiteral("scopeLevel"), r.scope.level},
                                {QStringLiteral("scopeSubjectId"), textOrNull(r.scope.subjectId)},
                                {QStringLiteral("scopeLabel"), textOrNull(r.scope.label)},
                                {QStringLiteral("reason"), textOrNull(r.reason)}});
    }
    return list;
}

// Lower-cases the name, keeps only ASCII letters and digits, and turns each run of other
// characters into one hyphen. No hyphen is added while the key is still empty, so there is never a
// leading hyphen. Example: "  My App!! 2" becomes "my-app-2". Non-ASCII letters such as "é" count
// as separators. A name with no ASCII letters or digits falls back to "custom", so the full key
// becomes "custom-custom".
QString slug(const QString &name)
{
    QString key;
    for (QChar c : name.toLower()) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            key += c;
        else if (!key.endsWith(u'-') && !key.isEmpty())
            key += u'-';
    }
    // A name that ends in separators leaves one trailing hyphen, which is removed here.
    while (key.endsWith(u'-'))
        key.chop(1);
    return key.isEmpty() ? QStringLiteral("custom") : key;
}
} // namespace

void DnsFilterArea::addCatalogRoutes(Router &router)
{
    const QString base = QStringLiteral("/api/korvanedns/catalog");
    route(router, "GET", base + QStringLiteral("/services"), View,
          [this](const Administrator &, const HttpRequest &request, const QStringList &) {
              // When the query has no vmId this is an empty string, and it is passed on unchanged
              // to serviceDecision.
              const QString vmId = request.query.queryItemValue(QStringLiteral("vmId"));
              QJsonArray list;
              for (const CatalogService &s : m_state.services) {
                  // A service whose categoryKey matches no category gets a null here, and
                  // categoryName then shows the raw key instead.
                  const CatalogCategory *c = m_state.category(s.categoryKey);
                  list.append(QJsonObject{
                      {QStringLiteral("key"), s.key},
                      {QStringLiteral("name"), s.name},
                      {QStringLiteral("isCustom"), s.isCustom},
                      {QStringLiteral("categoryName"), c ? c->name : s.categoryKey},
                      {QStringLiteral("risk"), s.risk},
                      {QStringLiteral("description"), textOrNull(s.description)},
                      {QStringLiteral("domains"), QJsonArray::fromStringList(s.domains)},
                      {QStringLiteral("apiDomains"), QJsonArray::fromStringList(s.apiDomains)},
                      {QStringLiteral("cdnDomains"), QJsonArray::fromStringList(s.cdnDomains)},
                      {QStringLiteral("executables"), QJsonArray::fromStringList(s.executables)},
                      {QStringLiteral("enforcementMethods"), QJsonArray::fromStringList(s.enforcementMethods)},
                      {QStringLiteral("classification"), s.classification},
                      {QStringLiteral("effective"), decisionJson(m_state.serviceDecision(s, vmId))},
                      {QStringLiteral("rules"), rulesJson(m_state.catalogRules, QStringLiteral("Service"), s.key)}});
              }
              return HttpResponse::json(200, list);
          });
    route(router, "GET", base + QStringLiteral("/categories"), View,
          [this](const Administrator &, const HttpRequest &request, const QStringList &) {
              const QString vmId = request.query.queryItemValue(QStringLiteral("vmId"));
              QJsonArray list;
              for (const CatalogCategory &c : m_state.categories) {
                  // Counts the services in this category with a full scan of the services for each
                  // category.
                  const auto count = std::count_if(m_state.services.cbegin(), m_state.services.cend(),
                                                   [&](const CatalogService &s) { return s.categoryKey == c.key; });
                  list.append(QJsonObject{
                      {QStringLiteral("key"), c.key},
                      {QStringLiteral("name"), c.name},
                      {QStringLiteral("isCustom"), c.isCustom},
                      {QStringLiteral("risk"), c.risk},
                      {QStringLiteral("description"), textOrNull(c.description)},
                      {QStringLiteral("serviceCount"), int(count)},
                      {QStringLiteral("effective"), decisionJson(m_state.categoryDecision(c, vmId))},
                      {QStringLiteral("rules"), rulesJson(m_state.catalogRules, QStringLiteral("Category"), c.key)}});
              }
              return HttpResponse::json(200, list);
          });

    // Sets one rule, replacing the one at the same scope; an unknown key is refused.
    const auto setRule = [this](const QString &kind, const QString &key, const QString &action, const Scope &scope,
                                QString *error) {
        // Any kind other than "Service" is checked against the categories. readRuleBody has
        // already limited kind to "Service" or "Category".
        const bool known =
            kind == QStringLiteral("Service")
                ? std::any_of(m_state.services.cbegin(), m_state.services.cend(),
                              [&](const CatalogService &s) { return s.key == key; })
                : m_state.category(key) != nullptr;
        if (!known) {
            *error = QStringLiteral("%1 is not in the catalog.").arg(key);
            return false;
        }
        for (CatalogRule &r : m_state.catalogRules) {
            // A match needs an equal kind, key and scope. The id and reason of the matched rule
            // are kept.
            if (r.targetKind == kind && r.targetKey == key && r.scope == scope) {
                r.action = action;
                // The label is copied explicitly, so the stored rule takes the caller's label as
                // well as the new action.
                r.scope.label = scope.label;
                return true;
            }
        }
        // A new rule gets a fresh id from newId with the "cr" prefix, and an empty reason.
        m_state.catalogRules.append({m_state.newId(QStringLiteral("cr")), kind, key, action, QString(), scope});
        return true;
    };
    // Checks the part shared by both rule PUT bodies: a JSON object, a kind of Service or
    // Category, and an action of Block or Allow. Scope parsing and its own refusal are left to
    // readScope. On false, refusal holds the response to return.
    const auto readRuleBody = [this](const HttpRequest &request, QJsonObject *body, Scope *scope,
                                     HttpResponse *refusal) {
        if (!request.jsonBody(body)) {
            *refusal = HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
            return false;
        }
        const QString kind = body->value(QStringLiteral("targetKind")).toString();
        const QString action = body->value(QStringLiteral("action")).toString();
        if ((kind != QStringLiteral("Service") && kind != QStringLiteral("Category")) ||
            (action != QStringLiteral("Block") && action != QStringLiteral("Allow"))) {
            *refusal = HttpResponse::message(400, QStringLiteral("A rule needs a target kind and an action."));
            return false;
        }
        return readScope(*body, {0, 6}, scope, refusal);
    };
    // Applies one action and scope to every key in targetKeys. Each key is handled on its own, so
    // an unknown key adds its message to errors without stopping the rest. The reply is 200 even
    // when every key fails. A missing or non-array targetKeys gives an empty loop, so applied is 0
    // and the call is still audited.
    route(router, "PUT", base + QStringLiteral("/rules/bulk"), ManagePolicy,
          [this, setRule, readRuleBody](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              Scope scope;
              HttpResponse refusal;
              if (!readRuleBody(request, &body, &scope, &refusal))
                  return refusal;
              const QString kind = body.value(QStringLiteral("targetKind")).toString();
              const QString action = body.value(QStringLiteral("action")).toString();
              int applied = 0;
              QJsonArray errors;
              for (const QJsonValue &key : body.value(QStringLiteral("targetKeys")).toArray()) {
                  QString error;
                  if (setRule(kind, key.toString(), action, scope, &error))
                      ++applied;
                  else
                      errors.append(error);
              }
              audit(actor, QStringLiteral("KorvaneDnsCatalogRulesBulkSet"),
                    QStringLiteral("%1 %2 %3 rules").arg(action, QString::number(applied), kind));
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("applied"), applied},
                                                         {QStringLiteral("errors"), errors}});
          });
    route(router, "PUT", base + QStringLiteral("/rules"), ManagePolicy,
          [this, setRule, readRuleBody](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              Scope scope;
              HttpResponse refusal;
              if (!readRuleBody(request, &body, &scope, &refusal))
                  return refusal;
              const QString kind = body.value(QStringLiteral("targetKind")).toString();
              const QString key = body.value(QStringLiteral("targetKey")).toString();
              const QString action = body.value(QStringLiteral("action")).toString();
              QString error;
              // An unknown key becomes 404 with setRule's message. Success returns 204 with no
              // body.
              if (!setRule(kind, key, action, scope, &error))
                  return HttpResponse::message(404, error);
              audit(actor, QStringLiteral("KorvaneDnsCatalogRuleSet"), QStringLiteral("%1 %2 %3").arg(action, kind, key),
                    {{QStringLiteral("scopeLevel"), scope.level}, {QStringLiteral("scopeSubjectId"), scope.subjectId}});
              return HttpResponse::empty(204);
          });
    route(router, "DELETE", base + QStringLiteral("/rules/{}"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              // Looks the rule up by id with a linear search.
              for (qsizetype i = 0; i < m_state.catalogRules.size(); ++i) {
                  if (m_state.catalogRules[i].id == params[0]) {
                      // takeAt returns a copy of the removed rule, so its action and key are still
                      // available for the audit text after removal.
                      const CatalogRule r = m_state.catalogRules.takeAt(i);
                      audit(actor, QStringLiteral("KorvaneDnsCatalogRuleCleared"),
                            QStringLiteral("Cleared the %1 rule on %2").arg(r.action, r.targetKey));
                      return HttpResponse::empty(204);
                  }
              }
              return HttpResponse::message(404, QStringLiteral("That rule no longer exists."));
          });
    route(router, "POST", base + QStringLiteral("/seed-defaults"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &) {
              int services = 0;
              int categories = 0;
              // seedCatalog reports through the two out-parameters how many services and
              // categories it added. Those counts feed both the audit text and the reply.
              m_state.seedCatalog(&services, &categories);
              audit(actor, QStringLiteral("KorvaneDnsCatalogSeeded"),
                    QStringLiteral("Loaded %1 services, %2 categories").arg(services).arg(categories));
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("servicesAdded"), services},
                                                         {QStringLiteral("categoriesAdded"), categories}});
          });
    // Creates or replaces a custom service. Every check runs before m_state is touched, so one bad
    // field, including a single bad domain, rejects the whole request.
    route(router, "PUT", base + QStringLiteral("/services"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              CatalogService s;
              s.name = body.value(QStringLiteral("name")).toString().trimmed();
              s.categoryKey = body.value(QStringLiteral("categoryKey")).toString();
              // toString with a default gives "Low" when risk is absent or not a string. An
              // explicit value still has to be one of the three names below.
              s.risk = body.value(QStringLiteral("risk")).toString(QStringLiteral("Low"));
              if (s.name.isEmpty() || !m_state.category(s.categoryKey))
                  return HttpResponse::message(400, QStringLiteral("A service needs a name and a known category."));
              if (!QStringList{QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")}.contains(s.risk))
                  return HttpResponse::message(400, QStringLiteral("Risk must be Low, Medium or High."));
              for (const QJsonValue &d : body.value(QStringLiteral("domains")).toArray()) {
                  const std::optional<DomainName> name = parseDomain(d.toString());
                  if (!name)
                      return HttpResponse::message(400, QStringLiteral("%1 is not a domain.").arg(d.toString()));
                  // Only the bare domain is stored. A leading "*." on an entry is not kept in the
                  // service.
                  s.domains.append(name->domain);
              }
              if (s.domains.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("A service needs at least one domain."));
              // The key depends only on the slug, so "My App" and "my-app" both map to
              // "custom-my-app", and the second request replaces the first.
              s.key = QStringLiteral("custom-") + slug(s.name);
              s.isCustom = true;
              s.classification = QStringLiteral("Custom");
              s.enforcementMethods = {QStringLiteral("DNS")};
              for (CatalogService &existing : m_state.services) {
                  // A replacement overwrites the whole entry and returns early, so the audit call
                  // below runs only for new services.
                  if (existing.key == s.key) {
                      existing = s;
                      return HttpResponse::empty(204);
                  }
              }
              m_state.services.append(s);
              audit(actor, QStringLiteral("KorvaneDnsCatalogServiceAdded"), QStringLiteral("Added %1").arg(s.name));
              return HttpResponse::empty(204);
          });
    route(router, "DELETE", base + QStringLiteral("/services/{}"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              for (qsizetype i = 0; i < m_state.services.size(); ++i) {
                  const CatalogService &s = m_state.services[i];
                  if (s.key != params[0])
                      continue;
                  // Services that are not custom are refused with 400 rather than 404, so the
                  // caller can tell "built in" apart from "absent".
                  if (!s.isCustom)
                      return HttpResponse::message(400, QStringLiteral("Only custom services can be removed."));
                  const QString key = s.key;
                  // Rules that target this service are removed along with it. Category rules are
                  // untouched.
                  m_state.catalogRules.removeIf([&](const CatalogRule &r) {
                      return r.targetKind == QStringLiteral("Service") && r.targetKey == key;
                  });
                  // s is a reference into m_state.services, so its name is read for the audit
                  // before removeAt invalidates that reference.
                  audit(actor, QStringLiteral("KorvaneDnsCatalogServiceRemoved"), QStringLiteral("Removed %1").arg(s.name));
                  m_state.services.removeAt(i);
                  return HttpResponse::empty(204);
              }
              return HttpResponse::message(404, QStringLiteral("That service is not in the catalog."));
          });
    route(router, "POST", base + QStringLiteral("/categories"), ManagePolicy,
          [this](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              const QString name = body.value(QStringLiteral("name")).toString().trimmed();
              if (name.isEmpty())
                  return HttpResponse::message(400, QStringLiteral("A category needs a name."));
              const QString key = QStringLiteral("custom-") + slug(name);
              // Unlike PUT /services, a category whose slug key already exists is refused with 409
              // instead of replaced.
              if (m_state.category(key))
                  return HttpResponse::message(409, QStringLiteral("That category already exists."));
              m_state.categories.append({key, name, QStringLiteral("Low"), QString(), true});
              audit(actor, QStringLiteral("KorvaneDnsCatalogCategoryAdded"), QStringLiteral("Added %1").arg(name));
              // The reply carries the generated key, since the caller only sent a name.
              return HttpResponse::json(201, QJsonObject{{QStringLiteral("key"), key}});
          });
}

} // namespace korvane::demo
