/*
 * Serves the GitHub, Google Workspace and file-transfer endpoints of the DNS filtering area. Every
 * endpoint is registered through route, with View guarding reads and a separate manage capability
 * per feature guarding writes. Each feature keeps its entries in one of m_state's lists (github,
 * google or dlp), GitHub also has the githubSettings object, and new entries take their ids from
 * m_state.newId. Scoped writes parse their target with readScope, allowing only levels 0, 4 and 6.
 * The Google and file-transfer writes replace the entry with the same scope instead of adding a
 * second one, and removals audit first, while the entry still exists to name.
 */
#include "demo/apiguard.h"
#include "demo/dnsfilter/dnsfilterarea.h"
#include "demo/organisation.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace korvane::demo {

using namespace dns;

namespace {
const QString View = QStringLiteral("KorvaneDnsView");
// The Google Workspace PUT accepts only these service names, and the GET reports them in this
// order.
const QStringList &googleServices()
{
    // What the server knows; the console shows only the first nine.
    static const QStringList list = {QStringLiteral("Gmail"),  QStringLiteral("Drive"), QStringLiteral("Docs"),
                                     QStringLiteral("Sheets"), QStringLiteral("Slides"), QStringLiteral("Photos"),
                                     QStringLiteral("Chat"),   QStringLiteral("Meet"),  QStringLiteral("Calendar"),
                                     QStringLiteral("Groups")};
    return list;
}

// These are the eleven permission keys that every resource and preset carries, and the permissions
// PUT reads exactly these names from its body.
const QStringList &permissionNames()
{
    static const QStringList list = {QStringLiteral("browser"), QStringLiteral("clone"), QStringLiteral("fetch"),
                                     QStringLiteral("pull"),    QStringLiteral("push"),  QStringLiteral("createBranch"),
                                     QStringLiteral("api"),     QStringLiteral("actions"), QStringLiteral("releases"),
                                     QStringLiteral("packages"), QStringLiteral("autoAllowNewRepos")};
    return list;
}

// Builds a full permission object: every known key starts false, then the named ones are set true.
// So permissions({"push"}) has eleven keys with only push set. A name outside the list would be
// added as an extra true key.
QJsonObject permissions(std::initializer_list<const char *> on)
{
    QJsonObject o;
    for (const QString &name : permissionNames())
        o.insert(name, false);
    for (const char *name : on)
        o.insert(QString::fromLatin1(name), true);
    return o;
}

// "github.com/owner[/repo]" with or without a scheme and "www."; anything else is refused.
bool parseGitHub(const QString &text, QString *owner, QString *repo)
{
    QString t = text.trimmed();
    t.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
    t.remove(QRegularExpression(QStringLiteral("^www\\."), QRegularExpression::CaseInsensitiveOption));
    if (!t.startsWith(QStringLiteral("github.com/"), Qt::CaseInsensitive))
        return false;
    const QStringList parts = t.mid(11).split(u'/', Qt::SkipEmptyParts);
    // Owner and repo must start with a letter or digit and be at most 100 characters of letters,
    // digits, dots, underscores and hyphens. More than two segments, such as a path inside a
    // repository, are refused.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"));
    if (parts.isEmpty() || parts.size() > 2 || !name.match(parts[0]).hasMatch())
        return false;
    *owner = parts[0];
    *repo = parts.size() == 2 ? parts[1].chopped(parts[1].endsWith(QStringLiteral(".git")) ? 4 : 0) : QString();
    return parts.size() == 1 || name.match(*repo).hasMatch();
}

// Normalises an extension list. Each entry is trimmed, lower-cased and stripped of leading dots,
// and blanks and repeats are dropped, so [" .PDF", "pdf", "..Zip", ""] becomes ["pdf", "zip"]. A
// value that is not an array gives an empty list.
QStringList extensions(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray()) {
        QString e = v.toString().trimmed().toLower();
        while (e.startsWith(u'.'))
            e.remove(0, 1);
        if (!e.isEmpty() && !list.contains(e))
            list.append(e);
    }
    return list;
}
} // namespace

void DnsFilterArea::addIntegrationRoutes(Router &router)
{
    const QString gh = QStringLiteral("/api/korvanedns/github");
    const QString manageGitHub = QStringLiteral("KorvaneDnsManageGitHub");
    const auto badBody = [] { return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object.")); };
    route(router, "GET", gh + QStringLiteral("/resources"), View,
          [this](const Administrator &, const HttpRequest &, const QStringList &) {
              QJsonArray list;
              for (const GitHubResource &r : m_state.github)
                  list.append(r.toJson());
              return HttpResponse::json(200, list);
          });
    route(router, "POST", gh + QStringLiteral("/resources/seed-defaults"), manageGitHub,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &) {
              // Each of the three default owners gets a new entry with the read-only permissions
              // unless it already has one with no repo at scope level 0. Entries for the same
              // owner that are tied to a repo or another scope level do not count. The audit entry
              // is written even when nothing was added.
              int added = 0;
              for (const QString &owner : {QStringLiteral("korvane-labs"), QStringLiteral("korvane-partners"),
                                           QStringLiteral("korvane-tools")}) {
                  const bool present = std::any_of(m_state.github.cbegin(), m_state.github.cend(), [&](const GitHubResource &r) {
                      return r.owner == owner && r.repo.isEmpty() && r.scope.level == 0;
                  });
                  if (present)
                      continue;
                  m_state.github.append({m_state.newId(QStringLiteral("gh")), owner, QString(), {}, true,
                                         permissions({"browser", "clone", "fetch", "pull"})});
                  ++added;
              }
              audit(actor, QStringLiteral("KorvaneDnsGitHubDefaultsLoaded"), QStringLiteral("Loaded %1 organizations").arg(added));
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("added"), added}});
          });
    route(router, "POST", gh + QStringLiteral("/resources"), manageGitHub,
          [this, badBody](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              GitHubResource r;
              // Parsing writes owner and repo straight into the new resource, and repo stays empty
              // for an owner-wide approval.
              if (!parseGitHub(body.value(QStringLiteral("url")).toString(), &r.owner, &r.repo))
                  return HttpResponse::message(400, QStringLiteral("That is not a GitHub organization, account or repository address."));
              HttpResponse refusal;
              if (!readScope(body, {0, 4, 6}, &r.scope, &refusal))
                  return refusal;
              // Duplicates match on owner and repo compared case-insensitively plus an equal
              // scope. So Acme/Tool and acme/tool collide for the same scope, while the same
              // repository under a different scope is allowed. A collision answers 409 instead of
              // updating the existing entry.
              for (const GitHubResource &e : m_state.github) {
                  if (e.owner.compare(r.owner, Qt::CaseInsensitive) == 0 && e.repo.compare(r.repo, Qt::CaseInsensitive) == 0 &&
                      e.scope == r.scope)
                      return HttpResponse::message(409, QStringLiteral("That resource is already approved for this scope."));
              }
              r.id = m_state.newId(QStringLiteral("gh"));
              // New approvals always start with the read-only permissions, and wider access goes
              // through the permissions endpoint.
              r.permissions = permissions({"browser", "clone", "fetch", "pull"});
              m_state.github.append(r);
              audit(actor, QStringLiteral("KorvaneDnsGitHubResourceAdded"), QStringLiteral("Approved github.com/%1%2")
                        .arg(r.owner, r.repo.isEmpty() ? QString() : QStringLiteral("/") + r.repo));
              return HttpResponse::json(201, r.toJson());
          });
    // Returns a pointer into m_state.github, which stays usable only while that list is not
    // resized.
    const auto findResource = [this](const QString &id) -> GitHubResource * {
        for (GitHubResource &r : m_state.github) {
            if (r.id == id)
                return &r;
        }
        return nullptr;
    };
    const auto gone = [] { return HttpResponse::message(404, QStringLiteral("That resource no longer exists.")); };
    route(router, "PATCH", gh + QStringLiteral("/resources/{}/enabled"), manageGitHub,
          [this, findResource, gone, badBody](const Administrator &actor, const HttpRequest &request, const QStringList &params) {
              GitHubResource *r = findResource(params[0]);
              if (!r)
                  return gone();
              QJsonObject body;
              // The body must carry a boolean enabled. A missing or non-boolean value gets the
              // same 400 as a malformed body.
              if (!request.jsonBody(&body) || !body.value(QStringLiteral("enabled")).isBool())
                  return badBody();
              r->enabled = body.value(QStringLiteral("enabled")).toBool();
              audit(actor, QStringLiteral("KorvaneDnsGitHubResourceToggled"), QStringLiteral("%1 github.com/%2")
                        .arg(r->enabled ? QStringLiteral("Approved") : QStringLiteral("Disabled"), r->owner));
              return HttpResponse::empty(204);
          });
    route(router, "PUT", gh + QStringLiteral("/resources/{}/permissions"), manageGitHub,
          [this, findResource, gone, badBody](const Administrator &actor, const HttpRequest &request, const QStringList &params) {
              GitHubResource *r = findResource(params[0]);
              if (!r)
                  return gone();
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              // Every known permission is overwritten: a key missing from the body, or sent as a
              // non-boolean, becomes false. Keys outside the list are ignored, so clients must
              // send the full set.
              for (const QString &name : permissionNames())
                  r->permissions.insert(name, body.value(name).toBool());
              audit(actor, QStringLiteral("KorvaneDnsGitHubPermissionsSaved"), QStringLiteral("Permissions of github.com/%1").arg(r->owner));
              return HttpResponse::empty(204);
          });
    route(router, "DELETE", gh + QStringLiteral("/resources/{}"), manageGitHub,
          [this, gone](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              for (qsizetype i = 0; i < m_state.github.size(); ++i) {
                  if (m_state.github[i].id == params[0]) {
                      // The audit runs before removeAt because its summary reads the owner from
                      // the element being removed.
                      audit(actor, QStringLiteral("KorvaneDnsGitHubResourceRemoved"),
                            QStringLiteral("Removed github.com/%1").arg(m_state.github[i].owner));
                      m_state.github.removeAt(i);
                      return HttpResponse::empty(204);
                  }
              }
              return gone();
          });
    route(router, "GET", gh + QStringLiteral("/presets"), View, [](const Administrator &, const HttpRequest &, const QStringList &) {
        const auto preset = [](const char *key, const char *name, const char *description, const QJsonObject &p) {
            return QJsonObject{{QStringLiteral("key"), QString::fromLatin1(key)},
                               {QStringLiteral("name"), QString::fromUtf8(name)},
                               {QStringLiteral("description"), QString::fromUtf8(description)},
                               {QStringLiteral("permissions"), p}};
        };
        // Each preset includes everything in the one before it, and none of them sets
        // autoAllowNewRepos.
        return HttpResponse::json(200, QJsonArray{
            preset("read-only", "Read only", "Browse, clone, fetch and pull.", permissions({"browser", "clone", "fetch", "pull"})),
            preset("contributor", "Contributor", "Read, plus push and new branches.",
                   permissions({"browser", "clone", "fetch", "pull", "push", "createBranch"})),
            preset("maintainer", "Maintainer", "Everything, including releases and packages.",
                   permissions({"browser", "clone", "fetch", "pull", "push", "createBranch", "api", "actions", "releases", "packages"}))});
    });
    route(router, "GET", gh + QStringLiteral("/settings"), View, [this](const Administrator &, const HttpRequest &, const QStringList &) {
        return HttpResponse::json(200, m_state.githubSettings);
    });
    route(router, "PUT", gh + QStringLiteral("/settings"), manageGitHub,
          [this, badBody](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return badBody();
              // Only keys already in githubSettings and sent as booleans are stored. Unknown keys
              // and other types are skipped without an error. The reply is the whole settings
              // object, and the audit entry is written even when nothing changed.
              for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
                  if (m_state.githubSettings.contains(it.key()) && it.value().isBool())
                      m_state.githubSettings.insert(it.key(), it.value());
              }
              audit(actor, QStringLiteral("KorvaneDnsGitHubModeSaved"), QStringLiteral("Saved the GitHub access mode"));
              return HttpResponse::json(200, m_state.githubSettings);
          });

    const QString gw = QStringLiteral("/api/korvanedns/google-workspace/policies");
    const QString manageGoogle = QStringLiteral("KorvaneDnsManageGoogle");
    route(router, "GET", gw, View, [this](const Administrator &, const HttpRequest &, const QStringList &) {
        QJsonArray list;
        // For each known service in list order, effectiveDecision is the decision of its
        // scope-level-0 rule, or JSON null when there is none. overrides lists every rule for that
        // service, including the level-0 one. Rules for services outside the list are never
        // reported.
        for (const QString &service : googleServices()) {
            QJsonValue effective;
            QJsonArray overrides;
            for (const GoogleRule &r : m_state.google) {
                if (r.service != service)
                    continue;
                if (r.scope.level == 0)
                    effective = r.decision;
                overrides.append(QJsonObject{{QStringLiteral("id"), r.id},
                                             {QStringLiteral("scopeLevel"), r.scope.level},
                                             {QStringLiteral("scopeSubjectId"), textOrNull(r.scope.subjectId)},
                                             {QStringLiteral("scopeLabel"), textOrNull(r.scope.label)},
                                             {QStringLiteral("decision"), r.decision}});
            }
            list.append(QJsonObject{{QStringLiteral("service"), service},
                                    {QStringLiteral("effectiveDecision"), effective},
                                    {QStringLiteral("overrides"), overrides}});
        }
        return HttpResponse::json(200, list);
    });
    route(router, "PUT", gw, manageGoogle, [this, badBody](const Administrator &actor, const HttpRequest &request, const QStringList &) {
        QJsonObject body;
        if (!request.jsonBody(&body))
            return badBody();
        const QString service = body.value(QStringLiteral("service")).toString();
        const QString decision = body.value(QStringLiteral("decision")).toString();
        // The service must be one of googleServices, and the decision must be exactly Allow or
        // Block, case included.
        if (!googleServices().contains(service) ||
            (decision != QStringLiteral("Allow") && decision != QStringLiteral("Block")))
            return HttpResponse::message(400, QStringLiteral("Choose a known service and Allow or Block."));
        Scope scope;
        HttpResponse refusal;
        if (!readScope(body, {0, 4, 6}, &scope, &refusal))
            return refusal;
        // The audit entry is written before the upsert, so it records the request whether a rule
        // is updated or added.
        audit(actor, QStringLiteral("KorvaneDnsGoogleRuleSet"), QStringLiteral("%1 %2").arg(decision, service));
        // A rule with the same service and scope is updated in place, taking both the decision and
        // the stored label from the request. Otherwise a new rule is appended, so this endpoint
        // keeps one rule per service and scope.
        for (GoogleRule &r : m_state.google) {
            if (r.service == service && r.scope == scope) {
                r.decision = decision;
                r.scope.label = scope.label;
                return HttpResponse::empty(204);
            }
        }
        m_state.google.append({m_state.newId(QStringLiteral("gw")), service, decision, scope});
        return HttpResponse::empty(204);
    });
    route(router, "DELETE", gw + QStringLiteral("/{}"), manageGoogle,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              for (qsizetype i = 0; i < m_state.google.size(); ++i) {
                  if (m_state.google[i].id == params[0]) {
                      // The audit runs before removeAt because its summary reads the service from
                      // the rule being removed.
                      audit(actor, QStringLiteral("KorvaneDnsGoogleRuleCleared"), QStringLiteral("Cleared a %1 rule").arg(m_state.google[i].service));
                      m_state.google.removeAt(i);
                      return HttpResponse::empty(204);
                  }
              }
              return HttpResponse::message(404, QStringLiteral("That override no longer exists."));
          });

    const QString dlp = QStringLiteral("/api/korvanedns/dlp/policies");
    const QString manageDlp = QStringLiteral("KorvaneDnsManageDlp");
    route(router, "GET", dlp, View, [this](const Administrator &, const HttpRequest &, const QStringList &) {
        QJsonArray list;
        for (const FileTransferPolicy &p : m_state.dlp)
            list.append(p.toJson());
        return HttpResponse::json(200, list);
    });
    route(router, "PUT", dlp, manageDlp, [this, badBody](const Administrator &actor, const HttpRequest &request, const QStringList &) {
        QJsonObject body;
        if (!request.jsonBody(&body))
            return badBody();
        FileTransferPolicy p;
        // A missing or non-numeric maxBytes reads as -1 and is refused, and the accepted range is
        // 1 to 9007199254740991. The negated comparison also rejects NaN. Fractions are truncated
        // by the cast, so 1.9 is stored as 1.
        const double maxBytes = body.value(QStringLiteral("maxBytes")).toDouble(-1);
        if (!(maxBytes >= 1 && maxBytes <= 9007199254740991.0))
            return HttpResponse::message(400, QStringLiteral("The size cap must be a positive number of bytes."));
        p.maxBytes = qint64(maxBytes);
        p.listMode = body.value(QStringLiteral("listMode")).toString();
        if (p.listMode != QStringLiteral("Block") && p.listMode != QStringLiteral("Allow"))
            return HttpResponse::message(400, QStringLiteral("The list mode must be Block or Allow."));
        // Both extension lists are stored whatever listMode is.
        p.allowed = extensions(body.value(QStringLiteral("allowedExtensions")));
        p.blocked = extensions(body.value(QStringLiteral("blockedExtensions")));
        HttpResponse refusal;
        if (!readScope(body, {0, 4, 6}, &p.scope, &refusal))
            return refusal;
        audit(actor, QStringLiteral("KorvaneDnsFileTransferPolicySaved"), QStringLiteral("Saved a file-transfer policy"));
        // Saving for a scope that already has a policy replaces that policy wholesale but keeps
        // its id. Otherwise the new policy gets a fresh id. The audit entry comes before either
        // branch.
        for (FileTransferPolicy &e : m_state.dlp) {
            if (e.scope == p.scope) {
                p.id = e.id;
                e = p;
                return HttpResponse::empty(204);
            }
        }
        p.id = m_state.newId(QStringLiteral("ft"));
        m_state.dlp.append(p);
        return HttpResponse::empty(204);
    });
    route(router, "DELETE", dlp + QStringLiteral("/{}"), manageDlp,
          [this](const Administrator &actor, const HttpRequest &, const QStringList &params) {
              for (qsizetype i = 0; i < m_state.dlp.size(); ++i) {
                  if (m_state.dlp[i].id == params[0]) {
                      // The level-0 entry answers 400 instead of being removed, so once saved, the
                      // organisation default can only be replaced through the PUT. Any other entry
                      // is audited and then removed.
                      if (m_state.dlp[i].scope.level == 0)
                          return HttpResponse::message(400, QStringLiteral("The organization default cannot be removed."));
                      audit(actor, QStringLiteral("KorvaneDnsFileTransferOverrideRemoved"), QStringLiteral("Removed an override"));
                      m_state.dlp.removeAt(i);
                      return HttpResponse::empty(204);
                  }
              }
              return HttpResponse::message(404, QStringLiteral("That override no longer exists."));
          });
}

} // namespace korvane::demo
