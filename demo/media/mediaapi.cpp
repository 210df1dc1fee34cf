/*
 * Serves the demo's screenshot and recording endpoints: paged listings, per-day counts, images and
 * video content, single and bulk deletion with a preview-then-confirm count check, and the
 * media-archive hand-over. In the hand-over a computer lists pending items, downloads them and
 * posts receipts, and only saved items may then be cleared. Each handler first resolves the
 * signed-in administrator and limits items to workstations that administrator may see. All data
 * lives in m_store and m_estate. The counters in m_store.faults make archive requests drop,
 * truncate or slow downloads, or reject receipts, and each request consumes or compares them.
 */
#include "demo/media/mediaapi.h"

#include "demo/apiguard.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QTimer>

namespace korvane::demo {

namespace {
const QString NotFound = QStringLiteral("Virtual machine not found.");
using Kind = MediaItem::Kind;

// Any kind other than Recording is named screenshots. The noun appears in route paths and in
// user-facing messages.
QString kindNoun(Kind kind)
{
    return kind == Kind::Recording ? QStringLiteral("recordings") : QStringLiteral("screenshots");
}

QDateTime timeOf(const QJsonValue &value)
{
    // A missing, non-string or unparseable value gives an invalid QDateTime, which every caller
    // checks with isValid.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}

int numberFrom(const QUrlQuery &query, const QString &name, int fallback, int max)
{
    bool ok = false;
    const int value = query.queryItemValue(name).toInt(&ok);
    // Non-numbers, zero and negatives fall back; large values are capped. With fallback 100 and
    // max 500, limit=900 gives 500 and limit=0 gives 100.
    return ok && value >= 1 ? std::min(value, max) : fallback;
}

QJsonObject screenshotJson(const MediaItem &item)
{
    // The reference is the item's own id because the image route looks items up by id. It is null
    // when no image is stored.
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("capturedUtc"), isoUtc(item.capturedUtc)},
            {QStringLiteral("screenshotRef"), item.hasImage ? QJsonValue(item.id) : QJsonValue()},
            {QStringLiteral("category"), item.category},
            {QStringLiteral("taskLabel"), textOrNull(item.taskLabel)},
            {QStringLiteral("applicationName"), textOrNull(item.applicationName)},
            {QStringLiteral("windowTitle"), textOrNull(item.windowTitle)},
            {QStringLiteral("url"), textOrNull(item.url)}};
}

// The scope of a count or delete request; false (with the refusal) when it is malformed.
bool scopeFrom(const QJsonObject &body, MediaScope *scope, HttpResponse *refusal)
{
    scope->virtualMachineId = body.value(QStringLiteral("vmId")).toString();
    if (scope->virtualMachineId.isEmpty()) {
        *refusal = HttpResponse::message(400, QStringLiteral("vmId is required."));
        return false;
    }
    // A non-array "ids" leaves the scope's ids untouched. Non-string entries become empty strings
    // that match no item id.
    if (body.value(QStringLiteral("ids")).isArray()) {
        QStringList ids;
        for (const QJsonValue &id : body.value(QStringLiteral("ids")).toArray())
            ids.append(id.toString());
        scope->ids = ids;
    }
    // A range applies as soon as either end is present and not null. Both must then parse and from
    // must be earlier than to, so sending only fromUtc is refused because toUtc reads as invalid.
    const bool hasFrom = body.contains(QStringLiteral("fromUtc")) && !body.value(QStringLiteral("fromUtc")).isNull();
    const bool hasTo = body.contains(QStringLiteral("toUtc")) && !body.value(QStringLiteral("toUtc")).isNull();
    if (hasFrom || hasTo) {
        scope->fromUtc = timeOf(body.value(QStringLiteral("fromUtc")));
        scope->toUtc = timeOf(body.value(QStringLiteral("toUtc")));
        if (!scope->fromUtc.isValid() || !scope->toUtc.isValid() || scope->fromUtc >= scope->toUtc) {
            *refusal = HttpResponse::message(400, QStringLiteral("The date range is not valid."));
            return false;
        }
    }
    return true;
}
} // namespace

void MediaApi::addRoutes(Router &router)
{
    // Each {} in a pattern is a path parameter, handed to the handler in p in order of appearance.
    router.answer("GET", QStringLiteral("/api/vms/{}/screenshots/page"),
                  [this](const HttpRequest &r, const QStringList &p) { return page(r, p[0], Kind::Screenshot); });
    router.answer("GET", QStringLiteral("/api/vms/{}/screenshots/days"),
                  [this](const HttpRequest &r, const QStringList &p) { return days(r, p[0]); });
    router.answer("DELETE", QStringLiteral("/api/vms/{}/screenshots/{}"), [this](const HttpRequest &r, const QStringList &p) {
        return removeOne(r, p[0], p[1], Kind::Screenshot);
    });
    router.answer("GET", QStringLiteral("/api/activity/screenshots/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return image(r, p[0]); });
    router.answer("GET", QStringLiteral("/api/vms/{}/recordings/page"),
                  [this](const HttpRequest &r, const QStringList &p) { return page(r, p[0], Kind::Recording); });
    router.answer("GET", QStringLiteral("/api/recordings/{}/content"),
                  [this](const HttpRequest &r, const QStringList &p) { return content(r, p[0]); });
    router.answer("DELETE", QStringLiteral("/api/recordings/{}"), [this](const HttpRequest &r, const QStringList &p) {
        return removeOne(r, QString(), p[0], Kind::Recording);
    });
    // Preview and bulk delete exist once per kind, under /api/screenshots/... and
    // /api/recordings/....
    for (const Kind kind : {Kind::Screenshot, Kind::Recording}) {
        const QString base = QStringLiteral("/api/") + kindNoun(kind);
        router.answer("POST", base + QStringLiteral("/delete-preview"),
                      [this, kind](const HttpRequest &r, const QStringList &) { return preview(r, kind); });
        router.answer("POST", base + QStringLiteral("/bulk-delete"),
                      [this, kind](const HttpRequest &r, const QStringList &) { return bulkDelete(r, kind); });
    }
    router.answer("GET", QStringLiteral("/api/data-retention/jobs/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return job(r, p[0]); });

    // The archive hand-over; the "unreachable" fault switch drops any of these.
    const auto archive = [this, &router](const QByteArray &method, const QString &pattern, Router::Answer answer) {
        // The wrapper captures the synchronous answer by value. This lets the unreachable fault
        // consume a request and break it before any answer is computed.
        router.add(method, pattern, [this, answer](const HttpRequest &r, const QStringList &p, HttpResponder responder) {
            if (!dropIfUnreachable(responder))
                responder.respond(answer(r, p));
        });
    };
    archive("GET", QStringLiteral("/api/media-archive/pending"),
            [this](const HttpRequest &r, const QStringList &) { return pending(r); });
    archive("POST", QStringLiteral("/api/media-archive/receipts"),
            [this](const HttpRequest &r, const QStringList &) { return receipts(r); });
    archive("GET", QStringLiteral("/api/media-archive/status"),
            [this](const HttpRequest &r, const QStringList &) { return status(r); });
    archive("POST", QStringLiteral("/api/vms/{}/media/clear"),
            [this](const HttpRequest &r, const QStringList &p) { return clear(r, p[0]); });
    // The download is registered directly because it may answer later, after the slow-download
    // delay, through its own responder.
    router.add("GET", QStringLiteral("/api/media-archive/download/{}"),
               [this](const HttpRequest &r, const QStringList &p, HttpResponder responder) {
                   if (!dropIfUnreachable(responder))
                       download(r, p[0], responder);
               });
}

bool MediaApi::dropIfUnreachable(HttpResponder &responder)
{
    // Each call while the counter is positive consumes one. A counter of 2 breaks the next two
    // archive requests, and the third is answered normally.
    if (m_store.faults.unreachableRequests <= 0)
        return false;
    --m_store.faults.unreachableRequests;
    // Promise a body and close before sending it: the client sees the connection break.
    responder.beginStream(200, {{QByteArrayLiteral("Content-Length"), QByteArrayLiteral("64")}});
    responder.close();
    return true;
}

const Workstation *MediaApi::visible(const HttpRequest &request, const QString &vmId, HttpResponse *refusal,
                                     Administrator **caller)
{
    // When no administrator is signed in, the refusal filled in by signedInAdministrator is passed
    // back unchanged.
    Administrator *administrator = signedInAdministrator(m_auth, request, refusal);
    if (!administrator)
        return nullptr;
    if (caller)
        *caller = administrator;
    Workstation *workstation = m_estate.find(vmId);
    // An unknown workstation and one the caller may not see get the same 404 and text.
    if (!workstation || !Estate::isVisibleTo(*administrator, *workstation)) {
        *refusal = HttpResponse::message(404, NotFound);
        return nullptr;
    }
    return workstation;
}

MediaItem *MediaApi::visibleItem(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                                 Administrator **caller)
{
    Administrator *administrator = signedInAdministrator(m_auth, request, refusal);
    if (!administrator)
        return nullptr;
    if (caller)
        *caller = administrator;
    MediaItem *item = m_store.find(id);
    const Workstation *workstation = item ? m_estate.find(item->virtualMachineId) : nullptr;
    // An item whose workstation no longer exists is visible only to a super administrator. For
    // everyone else it is reported as not found.
    if (!item || (workstation && !Estate::isVisibleTo(*administrator, *workstation)) ||
        (!workstation && !administrator->isSuperAdministrator())) {
        *refusal = HttpResponse::message(404, QStringLiteral("Not found."));
        return nullptr;
    }
    return item;
}

bool MediaApi::mayDelete(const Administrator &administrator, Kind kind, HttpResponse *refusal) const
{
    const QString capability =
        kind == Kind::Recording ? QStringLiteral("DeleteRecordings") : QStringLiteral("DeleteScreenshots");
    // A super administrator may always delete; anyone else needs the capability for that kind.
    if (administrator.isSuperAdministrator() || administrator.capabilities.contains(capability))
        return true;
    *refusal = forbidden(QStringLiteral("You do not have permission to delete %1.").arg(kindNoun(kind)));
    return false;
}

HttpResponse MediaApi::page(const HttpRequest &request, const QString &vmId, Kind kind)
{
    HttpResponse refusal;
    if (!visible(request, vmId, &refusal))
        return refusal;
    // Page numbers start at 1 and are capped at 1,048,576 (1 << 20).
    const int pageNumber = numberFrom(request.query, QStringLiteral("page"), 1, 1 << 20);
    const int pageSize = numberFrom(request.query, QStringLiteral("pageSize"), 100, MaxPageSize);
    MediaScope scope{vmId, std::nullopt, {}, {}};
    // Only screenshot listings read a range from the query. Both ends must parse, so a fromUtc
    // without toUtc gets 400.
    if (kind == Kind::Screenshot && request.query.hasQueryItem(QStringLiteral("fromUtc"))) {
        scope.fromUtc = QDateTime::fromString(request.query.queryItemValue(QStringLiteral("fromUtc"), QUrl::FullyDecoded),
                                              Qt::ISODateWithMs);
        scope.toUtc = QDateTime::fromString(request.query.queryItemValue(QStringLiteral("toUtc"), QUrl::FullyDecoded),
                                            Qt::ISODateWithMs);
        if (!scope.fromUtc.isValid() || !scope.toUtc.isValid())
            return HttpResponse::message(400, QStringLiteral("The date range is not valid."));
    }
    // Listings pass a time one year after now as the as-of time, while preview uses now and bulk
    // delete uses the time the client confirms.
    const QList<MediaItem *> all = m_store.inScope(kind, scope, QDateTime::currentDateTimeUtc().addYears(1));
    QJsonArray items;
    // Page 3 with size 100 starts at index 200. A page past the end returns no items but still
    // reports the full totalCount.
    for (qsizetype i = qsizetype(pageNumber - 1) * pageSize; i < all.size() && items.size() < pageSize; ++i) {
        MediaItem &item = *all[i];
        if (kind == Kind::Screenshot) {
            items.append(screenshotJson(item));
        } else {
            items.append(QJsonObject{{QStringLiteral("id"), item.id},
                                     {QStringLiteral("startedUtc"), isoUtc(item.capturedUtc)},
                                     {QStringLiteral("durationSeconds"), item.durationSeconds},
                                     {QStringLiteral("sizeBytes"), m_store.sizeOf(item)},
                                     {QStringLiteral("kind"), item.onDemand ? QStringLiteral("OnDemand")
                                                                            : QStringLiteral("Continuous")}});
        }
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items},
                                               {QStringLiteral("totalCount"), qint64(all.size())}});
}

HttpResponse MediaApi::days(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    if (!visible(request, vmId, &refusal))
        return refusal;
    bool ok = false;
    const int offset = request.query.queryItemValue(QStringLiteral("utcOffsetMinutes")).toInt(&ok);
    // The offset must be a whole number of minutes between -840 and +840. A missing value fails to
    // parse and gets 400.
    if (!ok || offset < -14 * 60 || offset > 14 * 60)
        return HttpResponse::message(400, QStringLiteral("utcOffsetMinutes is not valid."));
    QList<QPair<QDate, int>> counts; // newest first, as the items come
    for (const MediaItem *item : m_store.ofWorkstation(Kind::Screenshot, vmId)) {
        // Shifting the UTC time by the offset picks the local day. For example, 23:30 UTC with +60
        // counts toward the next day.
        const QDate day = item->capturedUtc.addSecs(qint64(offset) * 60).date();
        // A new entry starts only when the day changes. Items from one day must therefore arrive
        // together, or that day appears twice.
        if (counts.isEmpty() || counts.last().first != day)
            counts.append({day, 0});
        ++counts.last().second;
    }
    QJsonArray out;
    for (const auto &[day, count] : counts)
        out.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)}, {QStringLiteral("count"), count}});
    return HttpResponse::json(200, out);
}

HttpResponse MediaApi::removeOne(const HttpRequest &request, const QString &vmId, const QString &id, Kind kind)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    MediaItem *item = visibleItem(request, id, &refusal, &caller);
    if (!item)
        return refusal;
    // A kind or workstation mismatch is answered as not found. The recording route passes an empty
    // vmId, which skips the workstation check.
    if (item->kind != kind || (!vmId.isEmpty() && item->virtualMachineId != vmId))
        return HttpResponse::message(404, QStringLiteral("Not found."));
    if (!mayDelete(*caller, kind, &refusal))
        return refusal;
    m_store.remove(id);
    return HttpResponse::empty(204);
}

HttpResponse MediaApi::image(const HttpRequest &request, const QString &ref)
{
    HttpResponse refusal;
    MediaItem *item = visibleItem(request, ref, &refusal);
    if (!item)
        return refusal;
    // A screenshot record without a stored image has nothing to serve and is reported as not
    // found.
    if (item->kind != Kind::Screenshot || !item->hasImage)
        return HttpResponse::message(404, QStringLiteral("Not found."));
    return HttpResponse::text(200, "image/jpeg", m_store.bytesOf(*item));
}

HttpResponse MediaApi::content(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    MediaItem *item = visibleItem(request, id, &refusal);
    if (!item)
        return refusal;
    if (item->kind != Kind::Recording)
        return HttpResponse::message(404, QStringLiteral("Not found."));
    const QByteArray &bytes = m_store.bytesOf(*item);
    // An empty byte array for a recording is answered with 500 instead of an empty video.
    if (bytes.isEmpty())
        return HttpResponse::message(500, QStringLiteral("The recording could not be prepared."));
    return HttpResponse::text(200, "video/webm", bytes);
}

bool MediaApi::deletionScope(const HttpRequest &request, Kind kind, QJsonObject *body, MediaScope *scope,
                             HttpResponse *refusal)
{
    if (!request.jsonBody(body)) {
        *refusal = HttpResponse::message(400, QStringLiteral("Expected a JSON body."));
        return false;
    }
    Administrator *caller = nullptr;
    // The scope is parsed first so the workstation id is known before visibility is checked.
    // Short-circuiting returns the first refusal met, and mayDelete runs only after visible has
    // set caller.
    return scopeFrom(*body, scope, refusal) && visible(request, scope->virtualMachineId, refusal, &caller) &&
           mayDelete(*caller, kind, refusal);
}

HttpResponse MediaApi::preview(const HttpRequest &request, Kind kind)
{
    QJsonObject body;
    MediaScope scope;
    HttpResponse refusal;
    if (!deletionScope(request, kind, &body, &scope, &refusal))
        return refusal;
    // The as-of time is returned so the client can send it back to bulk delete together with the
    // count it was shown.
    const QDateTime asOf = QDateTime::currentDateTimeUtc();
    qint64 bytes = 0;
    bool estimated = false;
    const QList<MediaItem *> items = m_store.inScope(kind, scope, asOf);
    for (const MediaItem *item : items) {
        bool itemEstimated = false;
        bytes += m_store.sizeOf(*item, &itemEstimated);
        // bytesEstimated is true when any single item's size was estimated.
        estimated = estimated || itemEstimated;
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("count"), qint64(items.size())},
                                               {QStringLiteral("bytes"), bytes},
                                               {QStringLiteral("bytesEstimated"), estimated},
                                               {QStringLiteral("asOfUtc"), isoUtc(asOf)}});
}

HttpResponse MediaApi::bulkDelete(const HttpRequest &request, Kind kind)
{
    QJsonObject body;
    MediaScope scope;
    HttpResponse refusal;
    if (!deletionScope(request, kind, &body, &scope, &refusal))
        return refusal;
    // Both the confirmed as-of time and the expected count are required before anything is
    // touched.
    const QDateTime asOf = timeOf(body.value(QStringLiteral("asOfUtc")));
    if (!asOf.isValid() || !body.value(QStringLiteral("expectedCount")).isDouble())
        return HttpResponse::message(400, QStringLiteral("asOfUtc and expectedCount are required."));
    const qint64 expected = body.value(QStringLiteral("expectedCount")).toInteger();
    const QList<MediaItem *> items = m_store.inScope(kind, scope, asOf);
    // The selection is re-evaluated as of the confirmed time. If the preview showed 12 but 13
    // match now, the answer is 409 with count 13 and nothing is deleted.
    if (items.size() != expected) {
        return HttpResponse::json(
            409, QJsonObject{{QStringLiteral("count"), qint64(items.size())},
                             {QStringLiteral("message"),
                              QStringLiteral("The selection changed: %1 %2 now match, not %3. Review it and confirm again.")
                                  .arg(items.size())
                                  .arg(kindNoun(kind))
                                  .arg(expected)}});
    }
    // A confirmed empty selection, with an expected count of 0, succeeds without deleting
    // anything.
    if (items.isEmpty())
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("outcome"), QStringLiteral("NothingToDelete")}});
    // Selections larger than BackgroundAbove are handed to a deletion job. Only its id is
    // returned; the job endpoint reports progress later.
    if (items.size() > BackgroundAbove) {
        const QString label = body.value(QStringLiteral("scope")).toString();
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("outcome"), QStringLiteral("Queued")},
                                                   {QStringLiteral("jobId"), m_store.startJob(kind, items, label)}});
    }
    qint64 bytes = 0;
    for (const MediaItem *item : items) {
        // The size is read before the item is removed, while the store still holds it.
        bytes += m_store.sizeOf(*item);
        m_store.remove(item->id);
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("outcome"), QStringLiteral("Deleted")},
                                               {QStringLiteral("count"), qint64(items.size())},
                                               {QStringLiteral("bytes"), bytes}});
}

HttpResponse MediaApi::job(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    if (!signedInAdministrator(m_auth, request, &refusal))
        return refusal;
    const DeletionJob *job = m_store.job(id);
    if (!job)
        return HttpResponse::message(404, QStringLiteral("Job not found."));
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("status"), job->status},
                                               {QStringLiteral("scopeLabel"), job->scopeLabel},
                                               {QStringLiteral("processedItems"), job->processedItems},
                                               {QStringLiteral("totalItems"), job->totalItems},
                                               {QStringLiteral("bytesFreed"), job->bytesFreed},
                                               {QStringLiteral("error"), textOrNull(job->error)}});
}

HttpResponse MediaApi::pending(const HttpRequest &request)
{
    HttpResponse refusal;
    Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    const QString kindName = request.query.queryItemValue(QStringLiteral("kind"));
    if (kindName != QStringLiteral("Recording") && kindName != QStringLiteral("Screenshot"))
        return HttpResponse::message(400, QStringLiteral("kind must be Recording or Screenshot."));
    const Kind kind = kindName == QStringLiteral("Recording") ? Kind::Recording : Kind::Screenshot;
    const int limit = numberFrom(request.query, QStringLiteral("limit"), 100, 500);
    // The cursor is the sequence of the last item already returned. A missing or non-numeric
    // cursor reads as 0 and starts from the beginning.
    const quint64 after = request.query.queryItemValue(QStringLiteral("cursor")).toULongLong();
    QJsonArray items;
    quint64 last = 0;
    bool more = false;
    for (MediaItem *item : m_store.pending(kind)) {
        if (item->sequence <= after)
            continue;
        const Workstation *workstation = m_estate.find(item->virtualMachineId);
        if (!workstation || !Estate::isVisibleTo(*administrator, *workstation))
            continue;
        // The loop reads one visible item past the limit to learn whether more exist. With limit 2
        // and three visible items it returns two and sets more.
        if (items.size() == limit) {
            more = true;
            break;
        }
        items.append(QJsonObject{{QStringLiteral("virtualMachineId"), item->virtualMachineId},
                                 {QStringLiteral("kind"), item->kindName()},
                                 {QStringLiteral("key"), item->key},
                                 {QStringLiteral("downloadPath"), QStringLiteral("/api/media-archive/download/") + item->id},
                                 {QStringLiteral("sizeBytes"), qint64(m_store.bytesOf(*item).size())},
                                 {QStringLiteral("capturedUtc"), isoUtc(item->capturedUtc)},
                                 {QStringLiteral("employeeName"), workstation->employeeName},
                                 {QStringLiteral("vmName"), workstation->name},
                                 {QStringLiteral("fileExtension"), item->extension()}});
        last = item->sequence;
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items},
                                               {QStringLiteral("nextCursor"), more ? QJsonValue(QString::number(last))
                                                                                   : QJsonValue()}});
}

void MediaApi::download(const HttpRequest &request, const QString &id, HttpResponder responder)
{
    HttpResponse refusal;
    MediaItem *item = visibleItem(request, id, &refusal);
    if (!item)
        return responder.respond(refusal);
    QByteArray bytes = m_store.bytesOf(*item);
    // Downloads are numbered from 1 across requests. When the number equals truncateDownloadAt,
    // the body is cut in half, so 1001 bytes become 500.
    const int number = ++m_store.downloadsSinceFaults;
    if (m_store.faults.truncateDownloadAt == number)
        bytes.truncate(bytes.size() / 2);
    const HttpResponse answer = HttpResponse::text(
        200, item->kind == Kind::Recording ? QByteArrayLiteral("video/webm") : QByteArrayLiteral("image/jpeg"), bytes);
    if (m_store.faults.slowDownloadMs > 0) {
        // The delayed answer uses m_store as the timer context, so the timer is canceled if the
        // store is destroyed first. The responder and the answer are copied into the lambda.
        QTimer::singleShot(m_store.faults.slowDownloadMs, &m_store,
                           [responder, answer]() mutable { responder.respond(answer); });
        return;
    }
    responder.respond(answer);
}

HttpResponse MediaApi::receipts(const HttpRequest &request)
{
    HttpResponse refusal;
    Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body) || !body.value(QStringLiteral("items")).isArray())
        return HttpResponse::message(400, QStringLiteral("Expected deviceName and items."));
    // Every well-formed post advances the counter. The post whose number equals rejectReceiptsAt
    // has all its receipts rejected, whatever they contain.
    const bool refuseAll = ++m_store.receiptPostsSinceFaults == m_store.faults.rejectReceiptsAt;
    QJsonArray rejected;
    int accepted = 0;
    for (const QJsonValue &value : body.value(QStringLiteral("items")).toArray()) {
        const QJsonObject receipt = value.toObject();
        const QString key = receipt.value(QStringLiteral("key")).toString();
        const QString kindName = receipt.value(QStringLiteral("kind")).toString();
        // Any kind name other than Recording is looked up as a screenshot.
        const Kind kind = kindName == QStringLiteral("Recording") ? Kind::Recording : Kind::Screenshot;
        MediaItem *item = m_store.findByKey(kind, key);
        const Workstation *workstation = item ? m_estate.find(item->virtualMachineId) : nullptr;
        if (refuseAll) {
            rejected.append(QStringLiteral("%1: the archive record could not be stored, try again.").arg(key));
        } else if (!item || !workstation || !Estate::isVisibleTo(*administrator, *workstation)) {
            rejected.append(QStringLiteral("%1: no such %2.").arg(key, kindName.toLower()));
        } else if (receipt.value(QStringLiteral("sizeBytes")).toInteger(-1) != m_store.bytesOf(*item).size()) {
            rejected.append(QStringLiteral("%1: the saved size does not match the file.").arg(key));
        } else {
            // Marking an item saved is what later allows clear to remove it.
            item->saved = true;
            ++accepted;
        }
    }
    // The last-saved time and device change only when at least one receipt was accepted.
    if (accepted > 0) {
        m_store.lastSavedUtc = QDateTime::currentDateTimeUtc();
        m_store.lastSavedDevice = body.value(QStringLiteral("deviceName")).toString();
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("rejected"), rejected}});
}

HttpResponse MediaApi::status(const HttpRequest &request)
{
    HttpResponse refusal;
    Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    qint64 recordings = 0, recordingBytes = 0, screenshots = 0;
    QDateTime oldest;
    // Counts and bytes are kept per kind, but the oldest pending time is taken across both kinds.
    for (const Kind kind : {Kind::Recording, Kind::Screenshot}) {
        for (const MediaItem *item : m_store.pending(kind)) {
            const Workstation *workstation = m_estate.find(item->virtualMachineId);
            if (!workstation || !Estate::isVisibleTo(*administrator, *workstation))
                continue;
            if (kind == Kind::Recording) {
                ++recordings;
                recordingBytes += m_store.sizeOf(*item);
            } else {
                ++screenshots;
            }
            if (!oldest.isValid() || item->capturedUtc < oldest)
                oldest = item->capturedUtc;
        }
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("pendingRecordings"), recordings},
                                               {QStringLiteral("pendingRecordingBytes"), recordingBytes},
                                               {QStringLiteral("pendingScreenshotFiles"), screenshots},
                                               {QStringLiteral("oldestPendingUtc"), timeOrNull(oldest)},
                                               {QStringLiteral("lastSavedUtc"), timeOrNull(m_store.lastSavedUtc)},
                                               {QStringLiteral("lastSavedDevice"), textOrNull(m_store.lastSavedDevice)},
                                               {QStringLiteral("serverTotalBytes"), m_store.serverTotalBytes},
                                               {QStringLiteral("serverFreeBytes"), m_store.serverFreeBytes},
                                               {QStringLiteral("intakePaused"), m_store.intakePaused}});
}

HttpResponse MediaApi::clear(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    if (!visible(request, vmId, &refusal, &caller))
        return refusal;
    // Each kind is checked on its own. A caller with only one capability clears only that kind;
    // when both checks fail, the screenshot refusal is the one returned.
    const bool recordings = mayDelete(*caller, Kind::Recording, &refusal);
    const bool screenshots = mayDelete(*caller, Kind::Screenshot, &refusal);
    if (!recordings && !screenshots)
        return refusal;
    QJsonObject body;
    // A missing or non-JSON body leaves the as-of time invalid, which is refused.
    const QDateTime asOf = request.jsonBody(&body) ? timeOf(body.value(QStringLiteral("asOfUtc"))) : QDateTime();
    if (!asOf.isValid())
        return HttpResponse::message(400, QStringLiteral("asOfUtc is required."));
    qint64 cleared[2] = {0, 0}, bytes[2] = {0, 0}, notSaved[2] = {0, 0};
    for (const Kind kind : {Kind::Recording, Kind::Screenshot}) {
        if ((kind == Kind::Recording && !recordings) || (kind == Kind::Screenshot && !screenshots))
            continue;
        // Index 0 collects recording totals and index 1 screenshot totals for the answer.
        const int k = kind == Kind::Recording ? 0 : 1;
        for (MediaItem *item : m_store.ofWorkstation(kind, vmId)) {
            // Items captured after the confirmed time are left alone. Screenshot records without
            // an image are skipped without being counted as not saved.
            if (item->capturedUtc > asOf || (kind == Kind::Screenshot && !item->hasImage))
                continue;
            // Only what a computer saved is removed; the rest stays until it is saved.
            if (!item->saved) {
                ++notSaved[k];
                continue;
            }
            ++cleared[k];
            bytes[k] += m_store.sizeOf(*item);
            // Only saved items reach this point; their size is added before they are removed from
            // the store.
            m_store.remove(item->id);
        }
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("recordingsCleared"), cleared[0]},
                                               {QStringLiteral("screenshotsCleared"), cleared[1]},
                                               {QStringLiteral("recordingBytes"), bytes[0]},
                                               {QStringLiteral("screenshotBytes"), bytes[1]},
                                               {QStringLiteral("recordingsNotSaved"), notSaved[0]},
                                               {QStringLiteral("screenshotFilesNotSaved"), notSaved[1]}});
}

} // namespace korvane::demo
