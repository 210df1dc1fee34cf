/*
 * Serves the security pages' HTTP endpoints over the shared DemoContext. These let an
 * administrator clear a security violation, set a lockout auto-release timer, page through the
 * audit trail and stream it as CSV. The constructor seeds the violations and the audit trail, then
 * arms a single-shot timer. releaseDue clears lockouts whose auto-release time has passed, and
 * armReleaseTimer re-arms for the next one after every change. Each change is written back to the
 * trail through audit, timestamped by the replaceable clock. Each handler checks, in order,
 * sign-in, the relevant tab, visibility of the workstation and then the specific permission.
 */
#include "demo/security/securityarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/estaterecords.h"
#include "demo/httpserver.h"
#include "demo/organisation.h"
#include "demo/router.h"
#include "demo/security/auditquery.h"
#include "demo/security/auditseed.h"
#include "demo/security/violationseed.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QPointer>

#include <memory>

namespace korvane::demo {

namespace {
// The same 404 answers both an unknown id and a violation whose workstation the caller cannot see.
const QString NotFound = QStringLiteral("Violation not found.");

// A blank parameter gives `fallback`. Unparsable text sets `*bad` and returns 0. The flag is never
// cleared, so callers can check several parameters and then test it once.
int intParameter(const QUrlQuery &query, const QString &name, int fallback, bool *bad)
{
    const QString text = query.queryItemValue(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        *bad = true;
    return value;
}

// Only the exact Security level "ReadWrite" passes. Any other level fills `refusal` with a 403.
bool mayChangeSecurity(const Administrator &administrator, HttpResponse *refusal)
{
    if (administrator.levelOf(QStringLiteral("Security")) == QStringLiteral("ReadWrite"))
        return true;
    *refusal = forbidden(QStringLiteral("You do not have permission to change security violations."));
    return false;
}

bool mayExport(const Administrator &administrator)
{
    return administrator.isSuperAdministrator() || administrator.canExportLogs;
}

// Writes the export's rows a batch per event-loop turn, so the socket drains between batches; deletes
// itself when done or when the client has gone.
class CsvExportStream : public QObject {
public:
    // A negative `cutAfter` sends the whole export. Otherwise at most that many bytes are written
    // before the response is closed.
    CsvExportStream(QList<AuditEvent> events, std::function<bool(const AuditEvent &)> included,
                    HttpResponder responder, qint64 cutAfter, QObject *parent)
        : QObject(parent), m_events(std::move(events)), m_included(std::move(included)),
          m_responder(std::move(responder)), m_cutAfter(cutAfter)
    {}

    // Call once, right after construction. Every included row is rendered once here just to sum
    // the Content-Length, and rendered again while streaming, so `m_included` must give the same
    // answer on both passes.
    void start()
    {
        qint64 length = auditcsv::preamble().size();
        for (const AuditEvent &e : std::as_const(m_events)) {
            if (m_included(e))
                length += auditcsv::row(e).size();
        }
        m_responder.beginStream(200, {{"Content-Type", "text/csv; charset=utf-8"},
                                      {"Content-Length", QByteArray::number(length)},
                                      {"Content-Disposition", "attachment; filename=\"audit-events.csv\""}});
        if (send(auditcsv::preamble()))
            step();
    }

private:
    // Each turn takes up to ExportRowsPerTurn rows that pass the filter; skipped events do not
    // count toward the batch. When the responder has closed, the stream deletes itself without
    // writing.
    void step()
    {
        if (!m_responder.isOpen()) {
            deleteLater();
            return;
        }
        QByteArray batch;
        int rows = 0;
        while (m_next < m_events.size() && rows < SecurityArea::ExportRowsPerTurn) {
            const AuditEvent &e = m_events.at(m_next++);
            if (!m_included(e))
                continue;
            batch += auditcsv::row(e);
            ++rows;
        }
        // A false return means send has already closed the response and scheduled deletion, so
        // nothing further may be done.
        if (!batch.isEmpty() && !send(batch))
            return;
        // Reaching the end closes the response, even when the last batch was empty.
        if (m_next >= m_events.size()) {
            m_responder.close();
            deleteLater();
            return;
        }
        // Because `this` is the timer's context, a pending step is dropped if the stream is
        // destroyed.
        QTimer::singleShot(0, this, [this] { step(); });
    }

    // False once a test's cut has ended the answer.
    bool send(const QByteArray &bytes)
    {
        // With cutAfter 100, an 80-byte preamble fits (room 100 > 80), returns true and sets
        // m_sent to 80. A next batch of 50 bytes has room 20: only 20 bytes are written, m_sent
        // becomes 100, and the response is closed. A batch exactly as large as the room also ends
        // the stream.
        if (m_cutAfter < 0) {
            m_responder.write(bytes);
            return true;
        }
        const qint64 room = m_cutAfter - m_sent;
        m_responder.write(bytes.left(qsizetype(std::max<qint64>(0, room))));
        m_sent += std::min<qint64>(bytes.size(), room);
        if (room > bytes.size())
            return true;
        m_responder.close();
        deleteLater();
        return false;
    }

    QList<AuditEvent> m_events;
    std::function<bool(const AuditEvent &)> m_included;
    HttpResponder m_responder;
    qint64 m_cutAfter;
    qint64 m_sent = 0;
    // Index into m_events of the next event to examine, whether or not it ends up included.
    qsizetype m_next = 0;
};
} // namespace

SecurityArea::SecurityArea(DemoContext &context)
    : m_context(context), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // One captured start time, so the violation and audit seeds share the same "now".
    const QDateTime start = m_now();
    seedViolations(context.records, context.estate, context.media, start, context.settings.violationCount);
    seedAuditTrail(context.audit, context.organisation, context.estate, start, context.settings.auditEventCount);
    // Each violation becomes a SecurityViolationReported event only if it was detected within the
    // day before start and there are fewer than 200 violations in all.
    for (const SecurityViolation &v : std::as_const(context.records.violations)) {
        AuditEvent e;
        e.atUtc = v.detectedUtc;
        e.type = QStringLiteral("SecurityViolationReported");
        e.virtualMachineId = v.virtualMachineId;
        e.result = QStringLiteral("Success");
        e.summary = v.type + QStringLiteral(": ") + v.detail;
        if (v.detectedUtc > start.addDays(-1) && context.records.violations.size() < 200)
            context.audit.append(std::move(e));
    }
    // An Administrator who may export the logs without being a Super Administrator.
    if (Administrator *noor = context.organisation.administratorById(QStringLiteral("adm-restricted")))
        noor->canExportLogs = true;

    // Single-shot, so it only fires again after releaseDue calls armReleaseTimer.
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] { releaseDue(); });
    armReleaseTimer();
}

SecurityArea::~SecurityArea() = default;

// Re-arms at once, because the wait until the next release is measured against the new clock.
void SecurityArea::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    armReleaseTimer();
}

// The three `answer` routes return a response directly. The export uses `add` with a responder so
// it can stream over later event-loop turns. `{}` in a path becomes p.at(0).
void SecurityArea::addRoutes(Router &router)
{
    router.answer("POST", QStringLiteral("/api/security-violations/{}/clear"),
                  [this](const HttpRequest &r, const QStringList &p) { return clear(r, p.at(0)); });
    router.answer("POST", QStringLiteral("/api/security-violations/{}/lock-timer"),
                  [this](const HttpRequest &r, const QStringList &p) { return lockTimer(r, p.at(0)); });
    router.answer("GET", QStringLiteral("/api/audit-events"),
                  [this](const HttpRequest &r, const QStringList &) { return auditEvents(r); });
    router.add("GET", QStringLiteral("/api/audit-events/export"),
               [this](const HttpRequest &r, const QStringList &, HttpResponder responder) {
                   exportAuditEvents(r, std::move(responder));
               });
}

// On success it returns the violation and sets `*caller`. Otherwise it returns null with
// `*refusal` filled. A violation on an unknown or invisible workstation breaks out to the 404. The
// 403 for a missing permission is given only for violations the caller can see.
SecurityViolation *SecurityArea::actionable(const HttpRequest &request, const QString &id,
                                            HttpResponse *refusal, Administrator **caller)
{
    Administrator *administrator = signedInAdministrator(m_context.auth, request, refusal);
    if (!administrator || !tabOpen(*administrator, QStringLiteral("Security"), refusal))
        return nullptr;
    for (SecurityViolation &v : m_context.records.violations) {
        if (v.id != id)
            continue;
        const Workstation *w = m_context.estate.find(v.virtualMachineId);
        if (!w || !Estate::isVisibleTo(*administrator, *w))
            break;
        if (!mayChangeSecurity(*administrator, refusal))
            return nullptr;
        *caller = administrator;
        return &v;
    }
    *refusal = HttpResponse::message(404, NotFound);
    return nullptr;
}

HttpResponse SecurityArea::clear(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    SecurityViolation *v = actionable(request, id, &refusal, &caller);
    if (!v)
        return refusal;
    // A second clear gets 409 and leaves the first clear's time and audit record as they were.
    if (v->clearedUtc.isValid())
        return HttpResponse::message(409, QStringLiteral("This violation has already been cleared."));
    const bool wasLocked = v->lockoutInEffect;
    v->clearedUtc = now();
    v->lockoutInEffect = false;
    v->autoClearUtc = QDateTime();
    // The summary records whether a lockout was actually released.
    audit(QStringLiteral("SecurityViolationCleared"), caller, v->virtualMachineId,
          wasLocked ? QStringLiteral("Lockout released (%1)").arg(v->type) : QStringLiteral("Cleared %1").arg(v->type),
          &request);
    // This violation may have been the next one due, so the timer is recomputed.
    armReleaseTimer();
    return HttpResponse::empty(204);
}

HttpResponse SecurityArea::lockTimer(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    Administrator *caller = nullptr;
    SecurityViolation *v = actionable(request, id, &refusal, &caller);
    if (!v)
        return refusal;
    QJsonObject body;
    const QJsonValue minutes = request.jsonBody(&body) ? body.value(QStringLiteral("minutes")) : QJsonValue();
    const double value = minutes.toDouble(-1);
    // minutes must be a JSON number; a string such as "5" fails isDouble. It must be whole and
    // from 1 to MaxTimerMinutes. This check runs before the state checks, so a bad body gets 400
    // even on a cleared violation.
    if (!minutes.isDouble() || value != std::floor(value) || value < 1 || value > MaxTimerMinutes)
        return HttpResponse::message(
            400, QStringLiteral("minutes must be a whole number from 1 to %1.").arg(MaxTimerMinutes));
    if (v->clearedUtc.isValid())
        return HttpResponse::message(409, QStringLiteral("This violation has already been cleared."));
    if (!v->lockoutInEffect)
        return HttpResponse::message(409, QStringLiteral("This machine is not locked."));
    // Replaces any earlier timer. A value of 15 sets the release to now + 900 seconds.
    v->autoClearUtc = now().addSecs(qint64(value) * 60);
    audit(QStringLiteral("ConfigurationChanged"), caller, v->virtualMachineId,
          QStringLiteral("Lockout auto-release in %1 minutes").arg(qint64(value)), &request);
    armReleaseTimer();
    return HttpResponse::empty(204);
}

int SecurityArea::releaseDue()
{
    const QDateTime moment = now();
    int released = 0;
    for (SecurityViolation &v : m_context.records.violations) {
        // Picks up violations that are not yet cleared and whose auto-release time is at or before
        // the current moment.
        if (v.clearedUtc.isValid() || !v.autoClearUtc.isValid() || v.autoClearUtc > moment)
            continue;
        // The cleared time is set to the scheduled release time, not the moment of the check, so a
        // late timer still records when the release was due.
        v.clearedUtc = v.autoClearUtc;
        v.lockoutInEffect = false;
        v.autoClearUtc = QDateTime();
        // No actor and no request, so the event has no actor fields and no source address.
        audit(QStringLiteral("SecurityViolationCleared"), nullptr, v.virtualMachineId,
              QStringLiteral("Lockout auto-released (%1)").arg(v.type), nullptr);
        ++released;
    }
    armReleaseTimer();
    return released;
}

// Aims at the earliest pending auto-release, or stops the timer when there is none.
void SecurityArea::armReleaseTimer()
{
    QDateTime next;
    for (const SecurityViolation &v : std::as_const(m_context.records.violations)) {
        if (!v.clearedUtc.isValid() && v.autoClearUtc.isValid() && (!next.isValid() || v.autoClearUtc < next))
            next = v.autoClearUtc;
    }
    if (!next.isValid()) {
        m_releaseTimer.stop();
        return;
    }
    // Timers hold on the demo's clock; a test clock may jump, so look again at least once a minute.
    const qint64 wait = std::clamp<qint64>(now().msecsTo(next), 0, 60000);
    m_releaseTimer.start(int(wait));
}

// The source address is the X-Forwarded-For header taken as it is when present, otherwise
// 127.0.0.1. It is set only when a request is passed.
void SecurityArea::audit(const QString &type, const Administrator *actor, const QString &virtualMachineId,
                         const QString &summary, const HttpRequest *request, const QString &result)
{
    AuditEvent e;
    e.atUtc = now();
    e.type = type;
    e.virtualMachineId = virtualMachineId;
    e.result = result;
    e.summary = summary;
    if (actor) {
        e.actorId = actor->id;
        e.actorEmail = actor->email;
        e.actorName = actor->displayName;
    }
    if (request) {
        const QByteArray forwarded = request->header("x-forwarded-for");
        e.details.insert(QStringLiteral("sourceAddress"),
                         forwarded.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(forwarded));
    }
    m_context.audit.append(std::move(e));
}

bool SecurityArea::seesEvent(const Administrator &administrator, const QString &virtualMachineId) const
{
    // Events with no workstation, such as sign-ins, are visible to anyone with the Logs tab.
    if (administrator.isSuperAdministrator() || virtualMachineId.isEmpty())
        return true;
    const Workstation *w = m_context.estate.find(virtualMachineId);
    // A deleted workstation's events stay in the trail, for Super Administrators only.
    return w && Estate::isVisibleTo(administrator, *w);
}

// Paging counts only events that match the filter and that the caller may see. Page 3 with
// pageSize 25 returns the 51st to 75th such events in the trail's order, and totalCount counts
// every such event, not just the page.
HttpResponse SecurityArea::auditEvents(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_context.auth, request, &refusal);
    if (!administrator || !tabOpen(*administrator, QStringLiteral("Logs"), &refusal))
        return refusal;
    QString problem;
    const std::optional<AuditFilter> filter = auditFilterFrom(request.query, &problem);
    if (!filter)
        return HttpResponse::message(400, problem);
    bool bad = false;
    const int page = intParameter(request.query, QStringLiteral("page"), 1, &bad);
    const int pageSize = intParameter(request.query, QStringLiteral("pageSize"), 25, &bad);
    if (bad || page < 1 || pageSize < 1 || pageSize > MaxPageSize)
        return HttpResponse::message(
            400, QStringLiteral("page must be 1 or more and pageSize from 1 to %1.").arg(MaxPageSize));

    // Computed in 64 bits so that a large page times pageSize cannot overflow int.
    const qint64 first = qint64(page - 1) * pageSize;
    qint64 total = 0;
    QJsonArray items;
    for (const AuditEvent &e : m_context.audit.events()) {
        if (!filter->matches(e) || !seesEvent(*administrator, e.virtualMachineId))
            continue;
        if (total >= first && items.size() < pageSize)
            items.append(auditEventJson(e));
        ++total;
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items},
                                               {QStringLiteral("totalCount"), total},
                                               {QStringLiteral("page"), page},
                                               {QStringLiteral("pageSize"), pageSize}});
}

void SecurityArea::exportAuditEvents(const HttpRequest &request, HttpResponder responder)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_context.auth, request, &refusal);
    if (!administrator || !tabOpen(*administrator, QStringLiteral("Logs"), &refusal)) {
        responder.respond(refusal);
        return;
    }
    // A refused export is itself recorded in the trail, with the result "Denied".
    if (!mayExport(*administrator)) {
        audit(QStringLiteral("ExportAction"), administrator, QString(), QStringLiteral("Audit log export refused"),
              &request, QStringLiteral("Denied"));
        responder.respond(forbidden(QStringLiteral("Only Super Administrators can export audit logs.")));
        return;
    }
    QString problem;
    const std::optional<AuditFilter> filter = auditFilterFrom(request.query, &problem);
    if (!filter) {
        responder.respond(HttpResponse::message(400, problem));
        return;
    }
    // Recorded before the trail is taken below, so this event is part of the list being exported
    // and appears in the file if the filter matches it.
    audit(QStringLiteral("ExportAction"), administrator, QString(), QStringLiteral("Audit log exported as CSV"),
          &request);

    // The trail as it is now (shared, not copied, unless it changes meanwhile); the length is counted
    // first so the answer carries a Content-Length and a cut transfer can be told from a whole one.
    const Administrator viewer = *administrator;
    // The predicate holds a copy of the administrator, not a pointer, so later turns apply the
    // caller's visibility as it was at request time.
    auto *stream = new CsvExportStream(m_context.audit.events(),
                                       [this, f = *filter, viewer](const AuditEvent &e) {
                                           return f.matches(e) && seesEvent(viewer, e.virtualMachineId);
                                       },
                                       std::move(responder), std::exchange(m_cutNextExportAfter, -1), this);
    // The stream's parent is this area, so an export still running is destroyed along with it.
    stream->start();
}

} // namespace korvane::demo
