/*
 * Registers the event-log and logging-settings HTTP routes. The summary and list endpoints read
 * m_state.events. The settings endpoints read and write notifyAtOrAbove, byIncident and
 * retentionDays. Reads require KorvaneDnsViewLogs and writes require KorvaneDnsManageSettings.
 * Saving the retention also prunes the stored events right away.
 */
#include "demo/apiguard.h"
#include "demo/dnsfilter/dnsfilterarea.h"
#include "demo/organisation.h"

#include <algorithm>

namespace korvane::demo {

using namespace dns;

void DnsFilterArea::addEventRoutes(Router &router)
{
    const QString viewLogs = QStringLiteral("KorvaneDnsViewLogs");
    const QString manageSettings = QStringLiteral("KorvaneDnsManageSettings");
    route(router, "GET", QStringLiteral("/api/korvanedns/events/summary"), viewLogs,
          [this](const Administrator &, const HttpRequest &request, const QStringList &) {
              const QString vmId = request.query.queryItemValue(QStringLiteral("vmId"));
              const QDateTime since = QDateTime::currentDateTimeUtc().addDays(-1);
              int total = 0, blocked = 0, alerted = 0, allowed = 0;
              QHash<QString, int> counts;
              for (const Event &e : m_state.events) {
                  // The scan stops at the first event older than a day, which assumes
                  // m_state.events is ordered newest first. An older event placed earlier would
                  // end the count early.
                  if (e.occurredUtc < since)
                      break;
                  if (!vmId.isEmpty() && e.virtualMachineId != vmId)
                      continue;
                  ++total;
                  // Only Blocked events that have a domain feed the top list. Any result other
                  // than Blocked or Alerted counts as allowed.
                  if (e.result == QStringLiteral("Blocked")) {
                      ++blocked;
                      if (!e.domain.isEmpty())
                          ++counts[e.domain];
                  } else if (e.result == QStringLiteral("Alerted")) {
                      ++alerted;
                  } else {
                      ++allowed;
                  }
              }
              QList<QPair<QString, int>> top(counts.keyValueBegin(), counts.keyValueEnd());
              // Sorts by count descending, then by domain name. For example {a:3, b:5, c:3}
              // becomes b, a, c, and only the first 10 are returned.
              std::sort(top.begin(), top.end(), [](const auto &a, const auto &b) {
                  return a.second != b.second ? a.second > b.second : a.first < b.first;
              });
              QJsonArray domains;
              for (qsizetype i = 0; i < std::min<qsizetype>(top.size(), 10); ++i)
                  domains.append(QJsonObject{{QStringLiteral("domain"), top[i].first}, {QStringLiteral("count"), top[i].second}});
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("total"), total},
                                                         {QStringLiteral("blocked"), blocked},
                                                         {QStringLiteral("alerted"), alerted},
                                                         {QStringLiteral("allowed"), allowed},
                                                         {QStringLiteral("topBlockedDomains"), domains}});
          });
    route(router, "GET", QStringLiteral("/api/korvanedns/events"), viewLogs,
          [this](const Administrator &, const HttpRequest &request, const QStringList &) {
              const QUrlQuery &q = request.query;
              const QString vmId = q.queryItemValue(QStringLiteral("vmId"));
              const QString kind = q.queryItemValue(QStringLiteral("kind"));
              const QString result = q.queryItemValue(QStringLiteral("result"));
              const QString minSeverity = q.queryItemValue(QStringLiteral("minSeverity"));
              // The text search is fully decoded and matched case-insensitively against line,
              // reason, employee name and domain.
              const QString text = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
              // A missing or non-numeric page reads as 0 and becomes 1. A missing pageSize also
              // reads as 0 and is clamped up to 1.
              const int page = std::max(1, q.queryItemValue(QStringLiteral("page")).toInt());
              const int pageSize = std::clamp(q.queryItemValue(QStringLiteral("pageSize")).toInt(), 1, 500);
              // The rank is the position in severities(), so that list's order defines "at least".
              // An unknown minSeverity gives -1 and a 400 reply.
              const qsizetype minRank = minSeverity.isEmpty() ? 0 : severities().indexOf(minSeverity);
              if (minRank < 0)
                  return HttpResponse::message(400, QStringLiteral("Unknown severity %1.").arg(minSeverity));
              QJsonArray items;
              int total = 0;
              const int first = (page - 1) * pageSize;
              for (const Event &e : m_state.events) {
                  // An event whose severity is not in severities() ranks -1, so it is skipped even
                  // when no minimum is given.
                  if ((!vmId.isEmpty() && e.virtualMachineId != vmId) || (!kind.isEmpty() && e.kind != kind) ||
                      (!result.isEmpty() && e.result != result) || severities().indexOf(e.severity) < minRank)
                      continue;
                  if (!text.isEmpty() && !e.line.contains(text, Qt::CaseInsensitive) &&
                      !e.reason.contains(text, Qt::CaseInsensitive) &&
                      !e.employeeName.contains(text, Qt::CaseInsensitive) &&
                      !e.domain.contains(text, Qt::CaseInsensitive))
                      continue;
                  // A single pass counts every match for totalCount but serialises only those
                  // inside the page window. For example, page 3 with pageSize 20 returns matches
                  // 40 to 59.
                  if (total >= first && total < first + pageSize)
                      items.append(e.toJson());
                  ++total;
              }
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items},
                                                         {QStringLiteral("totalCount"), total}});
          });
    route(router, "GET", QStringLiteral("/api/korvanedns/settings/severity"), viewLogs,
          [this](const Administrator &, const HttpRequest &, const QStringList &) {
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("notifyAtOrAbove"), m_state.notifyAtOrAbove},
                                                         {QStringLiteral("byIncident"), m_state.byIncident}});
          });
    route(router, "PUT", QStringLiteral("/api/korvanedns/settings/severity"), manageSettings,
          [this](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              const QString threshold = body.value(QStringLiteral("notifyAtOrAbove")).toString();
              if (!severities().contains(threshold))
                  return HttpResponse::message(400, QStringLiteral("Unknown severity %1.").arg(threshold));
              // Changes are made on a copy and assigned only after every key and value has passed.
              // A rejected request therefore leaves the policy unchanged, and kinds that are not
              // sent keep their old severity.
              QJsonObject byIncident = m_state.byIncident;
              const QJsonObject sent = body.value(QStringLiteral("byIncident")).toObject();
              for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
                  // Only incident kinds already present in byIncident may be set, so a request
                  // cannot add new kinds.
                  if (!byIncident.contains(it.key()))
                      return HttpResponse::message(400, QStringLiteral("Unknown incident kind %1.").arg(it.key()));
                  if (!severities().contains(it.value().toString()))
                      return HttpResponse::message(400, QStringLiteral("Unknown severity for %1.").arg(it.key()));
                  byIncident.insert(it.key(), it.value());
              }
              m_state.notifyAtOrAbove = threshold;
              m_state.byIncident = byIncident;
              audit(actor, QStringLiteral("KorvaneDnsSeverityPolicySaved"), QStringLiteral("Saved the severity policy"));
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("notifyAtOrAbove"), m_state.notifyAtOrAbove},
                                                         {QStringLiteral("byIncident"), m_state.byIncident}});
          });
    route(router, "GET", QStringLiteral("/api/korvanedns/settings/retention"), viewLogs,
          [this](const Administrator &, const HttpRequest &, const QStringList &) {
              // The min, max and presets match the bounds that the PUT below enforces.
              return HttpResponse::json(200, QJsonObject{{QStringLiteral("days"), m_state.retentionDays},
                                                         {QStringLiteral("min"), 7},
                                                         {QStringLiteral("max"), 365},
                                                         {QStringLiteral("presets"), QJsonArray{30, 90, 180, 365}}});
          });
    route(router, "PUT", QStringLiteral("/api/korvanedns/settings/retention"), manageSettings,
          [this](const Administrator &actor, const HttpRequest &request, const QStringList &) {
              QJsonObject body;
              if (!request.jsonBody(&body))
                  return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
              const QJsonValue days = body.value(QStringLiteral("days"));
              // Rejects anything that is not a JSON number, and any fractional number such as
              // 30.5, because its integer reading does not equal its double value.
              if (!days.isDouble() || days.toDouble() != double(days.toInt()) || days.toInt() < 7 || days.toInt() > 365)
                  return HttpResponse::message(400, QStringLiteral("Keep events for between 7 and 365 days."));
              m_state.retentionDays = days.toInt();
              // Runs with the current UTC time right after the new retention is stored, so
              // existing events are pruned at save time rather than later.
              m_state.prune(QDateTime::currentDateTimeUtc());
              audit(actor, QStringLiteral("KorvaneDnsRetentionSaved"),
                    QStringLiteral("Events are kept for %1 days").arg(m_state.retentionDays));
              return HttpResponse::empty(204);
          });
}

} // namespace korvane::demo
