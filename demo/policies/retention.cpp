/*
 * Keeps two retention policies, one for recordings and one for screenshots, reports them with
 * storage totals, and deletes old media on a timer. The constructor starts a repeating timer that
 * calls sweep with the current time. sweep removes, for each enabled kind, every saved item older
 * than the policy's hours and records the run. save validates a new policy and, unless the request
 * confirms, refuses with 409 and an impact estimate when the change would newly delete saved
 * items. itemsOf gathers every workstation's items of a kind and is the source for sweep, save and
 * the overview.
 */
#include "demo/policies/retention.h"

#include "demo/policies/policyaccess.h"
#include "demo/policies/policyaudit.h"

namespace korvane::demo::policies {

namespace {
using Kind = MediaItem::Kind;

QJsonObject policyJson(const RetentionPolicy &p)
{
    QJsonObject o{{QStringLiteral("enabled"), p.enabled},
                  {QStringLiteral("hours"), p.hours},
                  {QStringLiteral("isDefault"), p.isDefault}};
    // updatedUtc is left out while it is invalid, as for a policy no administrator has saved.
    if (p.updatedUtc.isValid())
        o.insert(QStringLiteral("updatedUtc"), isoUtc(p.updatedUtc));
    return o;
}

QJsonValue runJson(const std::optional<RetentionRun> &run)
{
    // No run recorded yet gives JSON null.
    if (!run)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("utc"), isoUtc(run->utc)},
                       {QStringLiteral("removed"), double(run->removed)},
                       {QStringLiteral("bytes"), double(run->bytes)}};
}

// Whether a policy deletes an item captured at `captured` by `now`.
bool expired(const RetentionPolicy &policy, const QDateTime &captured, const QDateTime &now)
{
    // A disabled policy never expires anything. Example: with 24 hours and now at noon, an item
    // captured before noon of the previous day has expired.
    return policy.enabled && captured < now.addSecs(-qint64(policy.hours) * 3600);
}
} // namespace

Retention::Retention(AuthService &auth, Estate &estate, MediaStore &media, AuditTrail &audit, QObject *parent)
    : QObject(parent), m_auth(auth), m_estate(estate), m_media(media), m_audit(audit)
{
    // Starts with a recordings run reported 30 minutes earlier; the screenshots run stays empty
    // and shows as null until a sweep runs.
    m_lastRecordingsRun = RetentionRun{QDateTime::currentDateTimeUtc().addSecs(-1800), 4, 18 * 1024 * 1024};
    // Minutes converted to milliseconds for the timer.
    m_sweepTimer.setInterval(sweepIntervalMinutes * 60 * 1000);
    connect(&m_sweepTimer, &QTimer::timeout, this, [this] { sweep(QDateTime::currentDateTimeUtc()); });
    m_sweepTimer.start();
}

void Retention::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/data-retention"),
                  [this](const HttpRequest &r, const QStringList &) { return overview(r); });
    router.answer("PUT", QStringLiteral("/api/data-retention/{}"), [this](const HttpRequest &r, const QStringList &p) {
        if (p[0] == QStringLiteral("recordings"))
            return save(r, Kind::Recording);
        if (p[0] == QStringLiteral("screenshots"))
            return save(r, Kind::Screenshot);
        // Any path segment other than the two kind names answers 404.
        return HttpResponse::message(404, QStringLiteral("Unknown kind %1.").arg(p[0]));
    });
}

QList<MediaItem *> Retention::itemsOf(Kind kind) const
{
    QList<MediaItem *> items;
    // Only workstations in the estate are walked, in estate order.
    for (qsizetype i = 0; i < m_estate.size(); ++i)
        items += m_media.ofWorkstation(kind, m_estate.at(i).id);
    return items;
}

QJsonObject Retention::overviewJson() const
{
    // Counts every stored item of the kind, saved or not.
    const auto storage = [this](Kind kind) {
        qint64 bytes = 0;
        const QList<MediaItem *> items = itemsOf(kind);
        for (const MediaItem *item : items)
            bytes += m_media.sizeOf(*item);
        return QJsonObject{{QStringLiteral("count"), double(items.size())}, {QStringLiteral("bytes"), double(bytes)}};
    };
    return {{QStringLiteral("recordings"), policyJson(m_recordings)},
            {QStringLiteral("screenshots"), policyJson(m_screenshots)},
            {QStringLiteral("recordingStorage"), storage(Kind::Recording)},
            {QStringLiteral("screenshotStorage"), storage(Kind::Screenshot)},
            {QStringLiteral("lastRecordingsRun"), runJson(m_lastRecordingsRun)},
            {QStringLiteral("lastScreenshotsRun"), runJson(m_lastScreenshotsRun)},
            {QStringLiteral("sweepIntervalMinutes"), sweepIntervalMinutes},
            {QStringLiteral("pendingStorageDeletions"), double(pendingStorageDeletions)},
            {QStringLiteral("pendingStorageBytes"), double(pendingStorageBytes)},
            {QStringLiteral("failingStorageDeletions"), double(failingStorageDeletions)}};
}

HttpResponse Retention::overview(const HttpRequest &request)
{
    HttpResponse refusal;
    if (!signedInAdministrator(m_auth, request, &refusal))
        return refusal;
    return HttpResponse::json(200, overviewJson());
}

HttpResponse Retention::save(const HttpRequest &request, Kind kind)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // Super Administrators pass without the capability; anyone else needs ManageDataRetention.
    if (!holds(*administrator, QStringLiteral("ManageDataRetention")))
        return forbidden(QStringLiteral("Changing retention needs the Manage data retention permission."));
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const QJsonValue enabled = body.value(QStringLiteral("enabled"));
    const QJsonValue hours = body.value(QStringLiteral("hours"));
    // hours must be a JSON number equal to its int value: 24 passes, 1.5 fails the comparison.
    if (!enabled.isBool() || !hours.isDouble() || hours.toDouble() != double(hours.toInt()))
        return HttpResponse::message(400, QStringLiteral("enabled and a whole number of hours are required."));
    if (hours.toInt() < 1 || hours.toInt() > 87600)
        return HttpResponse::message(400, QStringLiteral("hours must be between 1 and 87600."));
    // A saved policy is never marked default again.
    const RetentionPolicy next{enabled.toBool(), hours.toInt(), false, QDateTime::currentDateTimeUtc()};
    RetentionPolicy &current = policy(kind);
    if (!body.value(QStringLiteral("confirmImmediateDeletion")).toBool()) {
        // What the next cleanup would remove because of this change: saved items past the new period
        // that the stored policy keeps.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        qint64 count = 0;
        qint64 bytes = 0;
        bool estimated = false;
        for (const MediaItem *item : itemsOf(kind)) {
            // An item counts only when it is saved, the new policy expires it and the stored one
            // does not. Example: stored policy off, new one 24 hours; a saved item captured 30
            // hours ago counts, one captured 10 hours ago does not.
            if (!item->saved || !expired(next, item->capturedUtc, now) || expired(current, item->capturedUtc, now))
                continue;
            bool guessed = false;
            bytes += m_media.sizeOf(*item, &guessed);
            // The impact is flagged as estimated if any single size was guessed.
            estimated = estimated || guessed;
            ++count;
        }
        // With nothing newly eligible, the change saves at once without confirmation.
        if (count > 0) {
            return HttpResponse::json(
                409, QJsonObject{{QStringLiteral("message"),
                                  QStringLiteral("This change deletes %1 existing item(s) at the next cleanup. Confirm "
                                                 "to save it.")
                                      .arg(count)},
                                 {QStringLiteral("impact"),
                                  QJsonObject{{QStringLiteral("eligibleCount"), double(count)},
                                              {QStringLiteral("eligibleBytes"), double(bytes)},
                                              {QStringLiteral("bytesEstimated"), estimated}}}});
        }
    }
    current = next;
    const QString kindName = kind == Kind::Recording ? QStringLiteral("recordings") : QStringLiteral("screenshots");
    recordChange(m_audit, *administrator, QStringLiteral("DataRetentionPolicyChanged"), QString(),
                 next.enabled ? QStringLiteral("Retention of %1 set to %2 hours.").arg(kindName).arg(next.hours)
                              : QStringLiteral("Automatic deletion of %1 switched off.").arg(kindName));
    return HttpResponse::json(200, policyJson(current));
}

void Retention::sweep(const QDateTime &now)
{
    for (const Kind kind : {Kind::Recording, Kind::Screenshot}) {
        const RetentionPolicy &p = policy(kind);
        if (!p.enabled)
            continue;
        RetentionRun run{now, 0, 0};
        // itemsOf returns a freshly built list, so removing items from the store does not alter
        // the list being walked.
        for (MediaItem *item : itemsOf(kind)) {
            // Only what an administrator's computer has saved leaves the server.
            if (!item->saved || !expired(p, item->capturedUtc, now))
                continue;
            // The size is taken before the item is removed from the store.
            run.bytes += m_media.sizeOf(*item);
            ++run.removed;
            m_media.remove(item->id);
        }
        (kind == Kind::Recording ? m_lastRecordingsRun : m_lastScreenshotsRun) = run;
        if (run.removed > 0) {
            // The audit event carries no actor, only the kind, result and count.
            AuditEvent event;
            event.type = kind == Kind::Recording ? QStringLiteral("RecordingRetentionSwept")
                                                 : QStringLiteral("ScreenshotRetentionSwept");
            event.result = QStringLiteral("Success");
            event.summary = QStringLiteral("%1 item(s) removed by the retention cleanup.").arg(run.removed);
            m_audit.append(event);
        }
    }
}

} // namespace korvane::demo::policies
