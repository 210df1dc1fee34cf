/*
 * Serves the workstation HTTP routes: a paged list, one record, its presence, deletion, and a
 * per-workstation break summary over a time window. Every handler first resolves the signed-in
 * administrator and returns that refusal when there is none. Single-workstation routes go through
 * visible(), which answers the same 404 for an unknown id and for a workstation the caller may not
 * see. The query helpers return a default when a parameter is absent and nothing when it is
 * malformed, and the handlers turn that into a 400. Lists and summaries only cover the estate view
 * visible to the caller.
 */
#include "demo/workstationsapi.h"

#include "demo/apiguard.h"
#include "demo/logging.h"

#include <QJsonArray>

namespace korvane::demo {

namespace {
// One 404 text for both a missing machine and a hidden one, so a caller cannot tell them apart.
const QString NotFound = QStringLiteral("Virtual machine not found.");

// A whole number of at least 1 from the query, the fallback when absent, or nothing when malformed.
std::optional<qint64> positiveNumber(const QUrlQuery &query, const QString &name, qint64 fallback)
{
    if (!query.hasQueryItem(name))
        return fallback;
    bool ok = false;
    const qint64 value = query.queryItemValue(name).toLongLong(&ok);
    // toLongLong fails on non-digits and on out-of-range text. For example, page=abc and page=0
    // both give nothing, so the caller answers 400 instead of clamping the value.
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

// Parses an ISO-8601 time (milliseconds allowed) from the decoded query value. Returns the
// fallback when the item is absent and nothing when it is unparsable. A valid time is converted to
// UTC, so later comparisons and the default window share one zone.
std::optional<QDateTime> timeFromQuery(const QUrlQuery &query, const QString &name, const QDateTime &fallback)
{
    if (!query.hasQueryItem(name))
        return fallback;
    const QDateTime time =
        QDateTime::fromString(query.queryItemValue(name, QUrl::FullyDecoded), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// Today's breaks of one workstation between from and to, or nothing when it had none and is not on one.
std::optional<QJsonObject> breakSummaryOf(const Workstation &w, const QDateTime &from, const QDateTime &to,
                                          const QDateTime &now)
{
    qint64 totalSeconds = 0;
    int count = 0;
    for (const BreakPeriod &b : w.breaks) {
        // A break that is still open counts as running until now.
        const QDateTime end = b.endedUtc.isValid() ? b.endedUtc : now;
        // Clips each break to the window. For example, a 09:00–09:30 break in a window starting at
        // 09:10 counts 09:10–09:30, which is 1200 seconds. A break wholly outside the window gives
        // an empty overlap and is skipped.
        const QDateTime overlapStart = qMax(b.startedUtc, from);
        const QDateTime overlapEnd = qMin(end, to);
        if (overlapEnd <= overlapStart)
            continue;
        ++count;
        totalSeconds += overlapStart.secsTo(overlapEnd);
    }
    const BreakPeriod *open = w.openBreak();
    // An open break is still reported when nothing overlaps the window, so a current break always
    // appears.
    if (count == 0 && !open)
        return std::nullopt;
    return QJsonObject{
        {QStringLiteral("virtualMachineId"), w.id},
        {QStringLiteral("totalBreakSeconds"), totalSeconds},
        {QStringLiteral("breakCount"), count},
        {QStringLiteral("onBreak"), open != nullptr},
        {QStringLiteral("activeBreakStartedUtc"), open ? QJsonValue(isoUtc(open->startedUtc)) : QJsonValue()},
        {QStringLiteral("activeBreakPlannedSeconds"), open ? open->plannedSeconds : 0},
        {QStringLiteral("activeBreakIsOverstay"),
         open != nullptr && open->startedUtc.secsTo(now) > open->plannedSeconds},
    };
}
} // namespace

// Each "{}" path segment is captured and handed to the handler as p[0], the workstation id.
void WorkstationsApi::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/vms"),
                  [this](const HttpRequest &r, const QStringList &) { return list(r); });
    router.answer("GET", QStringLiteral("/api/vms/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return one(r, p[0]); });
    router.answer("DELETE", QStringLiteral("/api/vms/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return remove(r, p[0]); });
    router.answer("GET", QStringLiteral("/api/vms/{}/presence"),
                  [this](const HttpRequest &r, const QStringList &p) { return presence(r, p[0]); });
    router.answer("GET", QStringLiteral("/api/breaks/summary"),
                  [this](const HttpRequest &r, const QStringList &) { return breakSummary(r); });
}

HttpResponse WorkstationsApi::list(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    const auto page = positiveNumber(request.query, QStringLiteral("page"), 1);
    // Both values must be at least 1 when they are given. The size is clamped only after
    // validation, so pageSize=0 is refused while pageSize=1000 is cut down.
    const auto requestedSize = positiveNumber(request.query, QStringLiteral("pageSize"), DefaultPageSize);
    if (!page || !requestedSize)
        return HttpResponse::message(400,
                                     QStringLiteral("page and pageSize must be whole numbers, at least 1."));
    // Larger pages are cut to the maximum; the answer names the size that was used.
    const qint64 pageSize = qMin<qint64>(*requestedSize, MaxPageSize);

    // totalCount is the size of the caller's visible view, not of the whole estate.
    const Estate::View view = m_estate.visibleTo(*administrator);
    QJsonArray items;
    // A page far past the end is empty, not an error; the guard keeps the product from overflowing.
    if (*page <= view.size()) {
        // The slice is counted from zero. For example, page 3 with 50 per page covers items 100 to
        // 149, and last is clipped to the view size, so a short final page is returned partly
        // filled.
        const qint64 first = (*page - 1) * pageSize;
        const qint64 last = qMin<qint64>(first + pageSize, view.size());
        for (qint64 i = first; i < last; ++i)
            items.append(view.at(i).toJson());
    }
    return HttpResponse::json(200, QJsonObject{
                                       {QStringLiteral("items"), items},
                                       {QStringLiteral("totalCount"), view.size()},
                                       {QStringLiteral("page"), *page},
                                       {QStringLiteral("pageSize"), pageSize},
                                   });
}

Workstation *WorkstationsApi::visible(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                                      Administrator **caller)
{
    // The caller is stored before the lookup, so remove() can check its role even when the
    // workstation is not found.
    Administrator *administrator = signedInAdministrator(m_auth, request, refusal);
    if (!administrator)
        return nullptr;
    if (caller)
        *caller = administrator;
    Workstation *workstation = m_estate.find(id);
    if (!workstation || !Estate::isVisibleTo(*administrator, *workstation)) {
        *refusal = HttpResponse::message(404, NotFound);
        return nullptr;
    }
    return workstation;
}

HttpResponse WorkstationsApi::one(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Workstation *workstation = visible(request, id, &refusal);
    return workstation ? HttpResponse::json(200, workstation->toJson(true)) : refusal;
}

HttpResponse WorkstationsApi::presence(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Workstation *workstation = visible(request, id, &refusal);
    if (!workstation)
        return refusal;
    return HttpResponse::json(200,
                              QJsonObject{
                                  {QStringLiteral("notificationState"),
                                   workstation->activeViewerCount > 0 ? QStringLiteral("LiveMonitoringActive")
                                                                      : QStringLiteral("MonitoringNotice")},
                                  {QStringLiteral("activeViewerCount"), workstation->activeViewerCount},
                              });
}

HttpResponse WorkstationsApi::remove(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *administrator = nullptr;
    const Workstation *workstation = visible(request, id, &refusal, &administrator);
    // The role is checked before existence. A non-super administrator gets 403 even for an unknown
    // id, while a super administrator gets the 404.
    if (administrator && !administrator->isSuperAdministrator())
        return forbidden(QStringLiteral("Only a Super Administrator can delete a machine."));
    if (!workstation)
        return refusal;
    // A machine with an employee account attached is refused with 409, so an account never points
    // at a deleted machine.
    if (!workstation->employeeAccountId.isEmpty()) {
        return HttpResponse::message(
            409, QStringLiteral(
                     "An employee account is attached to this machine. Delete it first, from Employees."));
    }
    // administrator is non-null here, because visible() only returns a workstation after resolving
    // the caller.
    qCInfo(lcDemo) << "workstation deleted:" << id << "by" << administrator->id;
    // The records are dropped first, then the estate entry.
    m_records.forget(id);
    m_estate.remove(id);
    return HttpResponse::empty(204);
}

HttpResponse WorkstationsApi::breakSummary(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // By default the window runs from midnight UTC today until now. At 14:30 UTC with no
    // parameters, that is 00:00 to 14:30.
    const auto from =
        timeFromQuery(request.query, QStringLiteral("fromUtc"), QDateTime(now.date(), QTime(), Qt::UTC));
    const auto to = timeFromQuery(request.query, QStringLiteral("toUtc"), now);
    if (!from || !to)
        return HttpResponse::message(400, QStringLiteral("fromUtc and toUtc must be ISO-8601 times."));
    // Equal bounds are allowed and give an empty window, so only workstations currently on a break
    // appear.
    if (*to < *from)
        return HttpResponse::message(400, QStringLiteral("fromUtc must not be later than toUtc."));

    QJsonArray summaries;
    const Estate::View view = m_estate.visibleTo(*administrator);
    for (qsizetype i = 0; i < view.size(); ++i) {
        // Workstations with no break in the window and no open break are left out of the array.
        if (const auto summary = breakSummaryOf(view.at(i), *from, *to, now))
            summaries.append(*summary);
    }
    return HttpResponse::json(200, summaries);
}

} // namespace korvane::demo
