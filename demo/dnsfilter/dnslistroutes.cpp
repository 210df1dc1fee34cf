/*
 * Registers the HTTP routes that read and change the DNS filter's allowlist and denylist, both
 * held in m_state. Each list handler resolves the list named in the path through listOf and
 * answers 404 for an unknown name. Handlers that change a list then check that list's own manage
 * capability, because the router guard only demands the view capability. Additions are checked for
 * duplicates by domain, wildcard flag and scope, and an allowlist addition that overlaps a
 * high-risk deny entry is refused until the caller acknowledges the risk. Every successful change
 * is audited.
 */
#include "demo/apiguard.h"
#include "demo/dnsfilter/dnsfilterarea.h"
#include "demo/organisation.h"

#include <QSet>
#include <algorithm>

namespace korvane::demo {

using namespace dns;

namespace {
// Capability the router guard asks for on every list route except the assessment; changing a list
// also needs that list's manage capability, checked inside the handler.
const QString View = QStringLiteral("KorvaneDnsView");

// Any kind other than "allow" maps to the denylist capability; unknown kinds never reach here
// because listOf rejects them first.
QString manageCapability(const QString &kind)
{
    return kind == QStringLiteral("allow") ? QStringLiteral("KorvaneDnsManageAllowlist")
                                           : QStringLiteral("KorvaneDnsManageDenylist");
}

// Two entries are the same only if domain, wildcard flag and scope all match, so "example.com" and
// "*.example.com" may both be listed, as may one domain at two scopes.
bool sameEntry(const ListEntry &e, const DomainName &name, const Scope &scope)
{
    return e.name.domain == name.domain && e.name.includeSubdomains == name.includeSubdomains && e.scope == scope;
}
} // namespace

void DnsFilterArea::addListRoutes(Router &router)
{
    const QString base = QStringLiteral("/api/korvanedns/lists");
    // Returns a pointer into m_state, so handlers change the stored list in place; null means the
    // path named no list and becomes a 404.
    const auto listOf = [this](const QString &kind) -> QList<ListEntry> * {
        if (kind == QStringLiteral("deny"))
            return &m_state.deny;
        if (kind == QStringLiteral("allow"))
            return &m_state.allow;
        return nullptr;
    };
    const auto unknownList = [] { return HttpResponse::message(404, QStringLiteral("There is no such list.")); };
    // Each list route checks the list's own capability, so the generic guard only asks for a sign-in view.
    const auto may = [](const Administrator &a, const QString &kind) {
        // A super administrator passes whatever the list; anyone else needs
        // KorvaneDnsManageAllowlist for "allow" or KorvaneDnsManageDenylist for "deny".
        return a.isSuperAdministrator() || a.capabilities.contains(manageCapability(kind));
    };
    const auto refused = [] { return forbidden(QStringLiteral("You do not have permission to change this list.")); };

    // Reports which deny entries a proposed allow entry would overlap, without changing anything;
    // the counter goes up before the body is validated, so malformed requests are counted too.
    route(router, "POST", base + QStringLiteral("/allow/assess"), QStringLiteral("KorvaneDnsManageAllowlist"),
          [this](const Administrator &, const HttpRequest &request, const QStringList &) {
              ++m_assessments;
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              const std::optional<DomainName> name = parseDomain(body.value(QStringLiteral("domain")).toString());
              if (!name)
                  return HttpResponse::message(400, QStringLiteral("That is not a domain."));
              return HttpResponse::json(200, m_state.assess(*name));
          });
    // Returns every entry of one list in stored order, disabled and expired ones included;
    // params[0] is the list name taken from the path.
    route(router, "GET", base + QStringLiteral("/{}"), View,
          [listOf, unknownList](const Administrator &, const HttpRequest &, const QStringList &params) {
              const QList<ListEntry> *list = listOf(params[0]);
              if (!list)
                  return unknownList();
              QJsonArray items;
              for (const ListEntry &e : *list)
                  items.append(e.toJson());
              return HttpResponse::json(200, items);
          });
    route(router, "POST", base + QStringLiteral("/{}"), View,
          [this, listOf, unknownList, may, refused](const Administrator &actor, const HttpRequest &request,
                                                     const QStringList &params) {
              QList<ListEntry> *list = listOf(params[0]);
              if (!list)
                  return unknownList();
              // The list is resolved before permission is checked, so an unknown list name gets
              // 404 even from someone without the capability.
              if (!may(actor, params[0]))
                  return refused();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              const std::optional<DomainName> name = parseDomain(body.value(QStringLiteral("domain")).toString());
              if (!name)
                  return HttpResponse::message(400, QStringLiteral("Enter a domain such as example.com or *.example.com."));
              Scope scope;
              HttpResponse refusal;
              // Accepts only scope levels 0 and 6, which scopeLevelNames calls Organization and
              // Vm; on failure readScope fills refusal with the response to send.
              if (!readScope(body, {0, 6}, &scope, &refusal))
                  return refusal;
              // The duplicate check runs before the risk check, so a repeated allow entry gets the
              // plain 409 error rather than a request for acknowledgement.
              for (const ListEntry &e : *list) {
                  if (sameEntry(e, *name, scope))
                      return HttpResponse::json(
                          409, QJsonObject{{QStringLiteral("error"),
                                            QStringLiteral("%1 is already on the list for this scope.").arg(name->display())}});
              }
              const bool isAllow = params[0] == QStringLiteral("allow");
              // Only allowlist additions are assessed; the 409 with requiresAcknowledgement lets
              // the client show the overlapping deny entries and resend with acknowledgeRisk true,
              // which skips the assessment altogether.
              if (isAllow && !body.value(QStringLiteral("acknowledgeRisk")).toBool()) {
                  const QJsonObject assessment = m_state.assess(*name);
                  if (assessment.value(QStringLiteral("highRisk")).toBool())
                      return HttpResponse::json(409, QJsonObject{{QStringLiteral("requiresAcknowledgement"), true},
                                                                 {QStringLiteral("assessment"), assessment}});
              }
              ListEntry e;
              e.id = m_state.newId(QStringLiteral("le"));
              e.name = *name;
              e.reason = body.value(QStringLiteral("reason")).toString().trimmed();
              e.scope = scope;
              // An absent or empty expiry leaves expiresUtc invalid, which inForce treats as never
              // expiring; a present value must parse as an ISO 8601 time or the request fails
              // before anything is stored.
              const QString expires = body.value(QStringLiteral("expiresUtc")).toString();
              if (!expires.isEmpty()) {
                  e.expiresUtc = QDateTime::fromString(expires, Qt::ISODateWithMs);
                  if (!e.expiresUtc.isValid())
                      return HttpResponse::message(400, QStringLiteral("The expiry is not a valid time."));
              }
              // New entries go to the end; decideLookup takes the first matching entry, so order
              // affects only which entry it reports as the reason.
              list->append(e);
              audit(actor, isAllow ? QStringLiteral("KorvaneDnsAllowlistEntryAdded") : QStringLiteral("KorvaneDnsDenylistEntryAdded"),
                    QStringLiteral("Added %1").arg(e.name.display()),
                    {{QStringLiteral("acknowledgedRisk"), body.value(QStringLiteral("acknowledgeRisk")).toBool()}});
              return HttpResponse::json(201, e.toJson());
          });
    route(router, "POST", base + QStringLiteral("/{}/import"), View,
          [this, listOf, unknownList, may, refused](const Administrator &actor, const HttpRequest &request,
                                                     const QStringList &params) {
              QList<ListEntry> *list = listOf(params[0]);
              if (!list)
                  return unknownList();
              if (!may(actor, params[0]))
                  return refused();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              const QString text = body.value(QStringLiteral("text")).toString();
              const auto tooLarge = [] {
                  return HttpResponse::message(
                      413, QStringLiteral("The import is too large: at most 16 MB and 200,000 lines at a time."));
              };
              // The size limit is measured in UTF-8 bytes, not in characters.
              if (text.toUtf8().size() > ImportMaxBytes)
                  return tooLarge();
              // Counts lines under all three line-ending styles: each "\r\n" is counted once by
              // the \n count and once by the \r count, so it is subtracted once. For "a\r\nb\nc":
              // 2 + 1 - 1 + 1 = 3 lines.
              const qsizetype lines = text.count(u'\n') + text.count(u'\r') - text.count(QStringLiteral("\r\n")) + 1;
              if (lines > ImportMaxLines)
                  return tooLarge();
              // Only organisation-level entries are offered to the parser as already listed,
              // matched by display text, so an entry scoped to one machine does not stop the same
              // domain from being imported.
              QSet<QString> listed;
              for (const ListEntry &e : *list) {
                  if (e.scope.level == 0)
                      listed.insert(e.name.display());
              }
              const ImportParse parse = parseImport(
                  text, body.value(QStringLiteral("reason")).toString().trimmed(),
                  [&listed](const DomainName &name) { return listed.contains(name.display()); });
              // Everything is checked before anything is stored, so a failure leaves the list as it was.
              if (m_failNextImport) {
                  // The flag is cleared before answering, so only the next import fails with a 500
                  // and later ones proceed.
                  m_failNextImport = false;
                  return HttpResponse::message(500, QStringLiteral("The import stopped before anything was stored."));
              }
              list->reserve(list->size() + parse.accepted.size());
              // Imported entries get no scope or expiry of their own and are marked with source
              // "Import"; each reason comes from its parsed line.
              for (const ImportLine &line : parse.accepted) {
                  ListEntry e;
                  e.id = m_state.newId(QStringLiteral("le"));
                  e.name = line.name;
                  e.reason = line.reason;
                  e.source = QStringLiteral("Import");
                  list->append(e);
              }
              // For params[0] "deny" and three accepted lines this reads "Imported 3 entries into
              // the denylist".
              audit(actor, QStringLiteral("KorvaneDnsListImported"),
                    QStringLiteral("Imported %1 entries into the %2list").arg(parse.accepted.size()).arg(params[0]));
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("added"), int(parse.accepted.size())},
                                                         {QStringLiteral("skipped"), parse.skipped},
                                                         {QStringLiteral("invalid"), QJsonArray::fromStringList(parse.invalid)}});
          });
    route(router, "PATCH", base + QStringLiteral("/{}/{}/enabled"), View,
          [this, listOf, unknownList, may, refused](const Administrator &actor, const HttpRequest &request,
                                                     const QStringList &params) {
              QList<ListEntry> *list = listOf(params[0]);
              if (!list)
                  return unknownList();
              if (!may(actor, params[0]))
                  return refused();
              QJsonObject body;
              // A missing or non-boolean "enabled" is rejected rather than read as false.
              if (!request.jsonBody(&body) || !body.value(QStringLiteral("enabled")).isBool())
                  return HttpResponse::message(400, QStringLiteral("Say whether the entry is enabled."));
              // A disabled entry stays in the list, but inForce ignores it in decideLookup and
              // assess skips it when looking for overlaps.
              for (ListEntry &e : *list) {
                  if (e.id == params[1]) {
                      e.enabled = body.value(QStringLiteral("enabled")).toBool();
                      audit(actor, QStringLiteral("KorvaneDnsListEntryToggled"),
                            QStringLiteral("%1 %2").arg(e.enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
                                                        e.name.display()));
                      return HttpResponse::json(200, e.toJson());
                  }
              }
              return HttpResponse::message(404, QStringLiteral("That rule no longer exists."));
          });
    route(router, "DELETE", base + QStringLiteral("/{}/{}"), View,
          [this, listOf, unknownList, may, refused](const Administrator &actor, const HttpRequest &,
                                                     const QStringList &params) {
              QList<ListEntry> *list = listOf(params[0]);
              if (!list)
                  return unknownList();
              if (!may(actor, params[0]))
                  return refused();
              // An index loop is used so the match can be removed with removeAt; the audit line is
              // written first because it reads the entry's name.
              for (qsizetype i = 0; i < list->size(); ++i) {
                  if (list->at(i).id == params[1]) {
                      audit(actor, QStringLiteral("KorvaneDnsListEntryRemoved"),
                            QStringLiteral("Removed %1").arg(list->at(i).name.display()));
                      list->removeAt(i);
                      return HttpResponse::empty(204);
                  }
              }
              return HttpResponse::message(404, QStringLiteral("That rule no longer exists."));
          });
}

} // namespace korvane::demo
