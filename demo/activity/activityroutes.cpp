/*
 * Demo server routes for one workstation's activity: a paged list of samples that can be filtered
 * by category, and daily reports that can be fetched once stored or generated on demand. Every
 * route resolves the workstation through visible, which answers 404 alike for unknown ids and for
 * ones the administrator may not see. makeReport builds a report from the day's samples and the
 * workstation's breaks, and reports are kept in m_reports under the key id/yyyy-MM-dd, so
 * generating the same day again overwrites it. The constructor seeds yesterday's reports for the
 * first two workstations, and m_now supplies the clock for seeding, date checks and timestamps.
 */
#include "demo/activity/activityroutes.h"

#include "demo/activity/activitysamples.h"
#include "demo/apiguard.h"
#include "demo/organisation.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>

namespace korvane::demo {

namespace {
// An unknown category is refused with this list joined into the message.
const QStringList Categories = {QStringLiteral("Productive"), QStringLiteral("Neutral"),
                                QStringLiteral("Unproductive"), QStringLiteral("Unknown")};

QDateTime readTime(const QString &text, bool *bad)
{
    // Blank text means no bound: it returns an invalid time without setting *bad, and only
    // unparseable text sets it.
    if (text.trimmed().isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid()) {
        *bad = true;
        return {};
    }
    // A time without a zone is read as UTC rather than local time.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toUTC();
}

// Seconds as "{h}h {m}m" or "{m}m", for the narrative.
QString spoken(qint64 seconds)
{
    // Rounds to the nearest minute: 89 seconds gives 1m, 90 gives 2m, and 3630 gives 61 minutes,
    // shown as 1h 1m.
    const qint64 minutes = (seconds + 30) / 60;
    return minutes >= 60 ? QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60)
                         : QStringLiteral("%1m").arg(minutes);
}

QJsonArray topOf(const QHash<QString, qint64> &totals, const QString &nameKey)
{
    QList<QPair<QString, qint64>> list;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        list.append({it.key(), it.value()});
    // Most seconds first, ties broken by name in ascending order; the loop below keeps at most
    // ten.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QJsonArray out;
    for (qsizetype i = 0; i < list.size() && i < 10; ++i)
        out.append(QJsonObject{{nameKey, list[i].first}, {QStringLiteral("seconds"), list[i].second}});
    return out;
}
} // namespace

ActivityRoutes::ActivityRoutes(DemoContext &context)
    : m_context(context), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // Yesterday's reports of the first two workstations are already stored.
    const QDate yesterday = m_now().date().addDays(-1);
    // An estate with fewer than two workstations seeds fewer reports, and an empty one seeds none.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, context.estate.size()); ++i) {
        const Workstation &w = context.estate.at(i);
        m_reports.insert(w.id + QLatin1Char('/') + yesterday.toString(Qt::ISODate), makeReport(w, yesterday));
    }
}

void ActivityRoutes::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/activity"),
                  [this](const HttpRequest &r, const QStringList &) { return activity(r); });
    router.answer("GET", QStringLiteral("/api/vms/{}/reports/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return storedReport(r, p[0], p[1]); });
    router.answer("POST", QStringLiteral("/api/vms/{}/reports/generate"),
                  [this](const HttpRequest &r, const QStringList &p) { return generateReport(r, p[0]); });
}

const Workstation *ActivityRoutes::visible(const HttpRequest &request, const QString &vmId,
                                           HttpResponse *refusal)
{
    const Administrator *administrator = signedInAdministrator(m_context.auth, request, refusal);
    if (!administrator)
        return nullptr;
    const Workstation *w = m_context.estate.find(vmId);
    // Unknown and hidden workstations get the same 404, so the answer does not reveal whether a
    // hidden id exists.
    if (!w || !Estate::isVisibleTo(*administrator, *w)) {
        *refusal = HttpResponse::message(404, QStringLiteral("VM not found."));
        return nullptr;
    }
    return w;
}

HttpResponse ActivityRoutes::activity(const HttpRequest &request)
{
    const QString vmId = request.query.queryItemValue(QStringLiteral("vmId")).trimmed();
    if (vmId.isEmpty()) {
        HttpResponse refusal;
        // The caller is authenticated even without vmId, so an unsigned request gets the auth
        // refusal rather than 400.
        if (!signedInAdministrator(m_context.auth, request, &refusal))
            return refusal;
        return HttpResponse::message(400, QStringLiteral("vmId is required."));
    }
    HttpResponse refusal;
    const Workstation *w = visible(request, vmId, &refusal);
    if (!w)
        return refusal;
    const QString category = request.query.queryItemValue(QStringLiteral("category")).trimmed();
    if (!category.isEmpty() && !Categories.contains(category))
        return HttpResponse::message(400, QStringLiteral("category must be one of %1.")
                                              .arg(Categories.join(QStringLiteral(", "))));
    bool bad = false;
    // Both time bounds share one bad flag with page and pageSize, and all are judged together
    // below.
    const QDateTime from = readTime(request.query.queryItemValue(QStringLiteral("fromUtc"), QUrl::FullyDecoded), &bad);
    const QDateTime to = readTime(request.query.queryItemValue(QStringLiteral("toUtc"), QUrl::FullyDecoded), &bad);
    const auto number = [&](const char *name, int fallback) {
        const QString text = request.query.queryItemValue(QString::fromLatin1(name)).trimmed();
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const int value = text.toInt(&ok);
        bad = bad || !ok;
        return value;
    };
    const int page = number("page", 1);
    const int pageSize = number("pageSize", 25);
    // pageSize must lie between 1 and MaxPageSize; a page past the end is not an error and returns
    // empty items with the true totalCount.
    if (bad || page < 1 || pageSize < 1 || pageSize > MaxPageSize)
        return HttpResponse::message(400, QStringLiteral("The activity query could not be read."));
    QList<ActivitySample> samples = m_context.activity.between(w->id, from, to);
    if (!category.isEmpty())
        samples.removeIf([&category](const ActivitySample &s) { return s.category != category; });
    QJsonArray items;
    // Page 3 with pageSize 25 starts at sample 50 and yields at most samples 50 to 74.
    const qsizetype first = qsizetype(page - 1) * pageSize;
    for (qsizetype i = first; i < samples.size() && i < first + pageSize; ++i)
        items.append(toJson(samples.at(i)));
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items},
                                               {QStringLiteral("totalCount"), samples.size()},
                                               {QStringLiteral("page"), page},
                                               {QStringLiteral("pageSize"), pageSize}});
}

std::optional<QDate> ActivityRoutes::reportDay(const QString &text, HttpResponse *refusal) const
{
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    // The length check also rejects text that parses as an ISO date but is not exactly ten
    // characters.
    if (!day.isValid() || text.trimmed().size() != 10) {
        *refusal = HttpResponse::message(400, QStringLiteral("date must be a day as yyyy-MM-dd."));
        return std::nullopt;
    }
    // Today is allowed; only days after the current UTC date are refused.
    if (day > m_now().date()) {
        *refusal = HttpResponse::message(400, QStringLiteral("Reports cannot be made for a future date."));
        return std::nullopt;
    }
    return day;
}

HttpResponse ActivityRoutes::storedReport(const HttpRequest &request, const QString &vmId, const QString &date)
{
    HttpResponse refusal;
    const Workstation *w = visible(request, vmId, &refusal);
    if (!w)
        return refusal;
    const std::optional<QDate> day = reportDay(date, &refusal);
    if (!day)
        return refusal;
    const auto found = m_reports.constFind(w->id + QLatin1Char('/') + day->toString(Qt::ISODate));
    // A valid past day with no stored report gets 404, apart from the 400 for a bad date.
    if (found == m_reports.cend())
        return HttpResponse::message(404, QStringLiteral("No report has been generated for this day."));
    return HttpResponse::json(200, *found);
}

HttpResponse ActivityRoutes::generateReport(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    const Workstation *w = visible(request, vmId, &refusal);
    if (!w)
        return refusal;
    QJsonObject body;
    // A body that is not a JSON object or lacks a string date gets the same message as a malformed
    // date.
    if (!request.jsonBody(&body) || !body.value(QStringLiteral("date")).isString())
        return HttpResponse::message(400, QStringLiteral("date must be a day as yyyy-MM-dd."));
    const std::optional<QDate> day = reportDay(body.value(QStringLiteral("date")).toString(), &refusal);
    if (!day)
        return refusal;
    const QJsonObject report = makeReport(*w, *day);
    // Inserting replaces any earlier report for the same workstation and day.
    m_reports.insert(w->id + QLatin1Char('/') + day->toString(Qt::ISODate), report);
    return HttpResponse::json(200, report);
}

QJsonObject ActivityRoutes::makeReport(const Workstation &workstation, const QDate &day) const
{
    const QDateTime from(day, QTime(0, 0), Qt::UTC);
    // The window runs from midnight UTC to the last millisecond of the day, both ends included.
    const QList<ActivitySample> samples = m_context.activity.between(workstation.id, from, from.addDays(1).addMSecs(-1));
    qint64 total = 0;
    QHash<QString, qint64> byCategory, apps, sites;
    QStringList tasks;
    for (const ActivitySample &s : samples) {
        total += s.durationSeconds;
        byCategory[s.category] += s.durationSeconds;
        if (!s.applicationName.isEmpty())
            apps[s.applicationName] += s.durationSeconds;
        const QUrl url(s.url);
        // Only URLs with a host count toward sites, grouped by host.
        if (!s.url.isEmpty() && url.isValid() && !url.host().isEmpty())
            sites[url.host()] += s.durationSeconds;
        // Task labels stay unique in first-seen order, at most eight of them.
        if (!s.taskLabel.isEmpty() && !tasks.contains(s.taskLabel) && tasks.size() < 8)
            tasks.append(s.taskLabel);
    }
    int breakCount = 0;
    qint64 breakSeconds = 0;
    for (const BreakPeriod &b : workstation.breaks) {
        // Only breaks that started on this day and have ended count, so a break crossing midnight
        // counts wholly to its start day.
        if (b.startedUtc.date() != day || !b.endedUtc.isValid())
            continue;
        ++breakCount;
        breakSeconds += b.startedUtc.secsTo(b.endedUtc);
    }
    const QJsonArray topApps = topOf(apps, QStringLiteral("name"));
    // The narrative names the employee, falling back to the workstation name when none is set.
    const QString employee = workstation.employeeName.isEmpty() ? workstation.name : workstation.employeeName;
    QString narrative;
    if (total == 0) {
        narrative = QStringLiteral("No activity was recorded for %1 on %2.").arg(employee, day.toString(Qt::ISODate));
    } else {
        narrative = QStringLiteral("%1 was active for %2 on %3, %4 of it productive.")
                        .arg(employee, spoken(total), day.toString(Qt::ISODate),
                             spoken(byCategory.value(QStringLiteral("Productive"))));
        if (!topApps.isEmpty())
            narrative += QStringLiteral(" Most time went to %1.")
                             .arg(topApps.first().toObject().value(QStringLiteral("name")).toString());
        // The narrative lists at most the first three tasks, while the highlights carry all those
        // kept.
        if (!tasks.isEmpty())
            narrative += QStringLiteral(" Tasks seen: %1.").arg(tasks.mid(0, 3).join(QStringLiteral(", ")));
    }
    QJsonArray highlights;
    for (const QString &t : std::as_const(tasks))
        highlights.append(t);
    return {
        {QStringLiteral("model"), m_reportModel.isEmpty() ? QStringLiteral("template") : m_reportModel},
        {QStringLiteral("narrative"), narrative},
        {QStringLiteral("totalSeconds"), total},
        {QStringLiteral("productiveSeconds"), byCategory.value(QStringLiteral("Productive"))},
        {QStringLiteral("neutralSeconds"), byCategory.value(QStringLiteral("Neutral"))},
        {QStringLiteral("unproductiveSeconds"), byCategory.value(QStringLiteral("Unproductive"))},
        {QStringLiteral("breakCount"), breakCount},
        {QStringLiteral("breakSeconds"), breakSeconds},
        {QStringLiteral("topApps"), topApps},
        {QStringLiteral("topSites"), topOf(sites, QStringLiteral("host"))},
        {QStringLiteral("taskHighlights"), highlights},
        {QStringLiteral("generatedUtc"), isoUtc(m_now())},
    };
}

} // namespace korvane::demo
