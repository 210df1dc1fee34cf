/*
 * Deletes screenshots or recordings for one workstation through a confirmation dialog. Each bulk
 * request (a day, a range, everything or a selection) builds a Scope; startBulk adds the vmId, and
 * runBulk posts it to a delete-preview endpoint. The returned count and asOfUtc fill the dialog
 * and are stored in m_pending. confirm passes m_pending to runConfirm, which either deletes one
 * item or posts a bulk-delete; a Queued outcome starts a job that pollJob follows on a timer until
 * it reports Completed or Failed. Each coroutine saves m_generation before awaiting and drops its
 * answer if reset has bumped it in the meantime.
 */
#include "console/media/mediadeletion.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

namespace korvane::media {

namespace {
// Builds one label/value map, the shape of every row in the dialog's facts list.
QVariantMap fact(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

QString bytesText(qint64 bytes)
{
    // Preview results, deletion results and job progress all turn byte counts into text here, so
    // sizes read the same everywhere.
    return format::byteSize(double(bytes));
}

QByteArray compact(const QJsonObject &object)
{
    // Request bodies are sent as compact JSON with no whitespace.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString encoded(const QString &segment)
{
    // Percent-encodes an id or vmId so that a '/' or '?' inside it stays within its own path
    // segment instead of changing the request path.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}
} // namespace

// The timer only schedules polls and stays idle until startJob starts it.
MediaDeletion::MediaDeletion(QObject *parent) : QObject(parent)
{
    m_jobTimer.setInterval(JobPollMs);
    connect(&m_jobTimer, &QTimer::timeout, this, [this] {
        // A tick is skipped while no job is being followed or an earlier poll is still waiting for
        // its answer, so ticks never stack requests.
        if (!m_jobId.isEmpty() && !m_jobPolling)
            pollJob(m_jobId);
    });
}

void MediaDeletion::setApi(ApiClient *api)
{
    // Setting the same pointer emits nothing.
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void MediaDeletion::setVmId(const QString &vmId)
{
    if (m_vmId == vmId)
        return;
    m_vmId = vmId;
    // reset runs only when the vmId really changes; it drops the dialog, the pending count and a
    // followed job.
    reset();
    Q_EMIT subjectChanged();
}

void MediaDeletion::setEmployee(const QString &employee)
{
    if (m_employee == employee)
        return;
    m_employee = employee;
    // Only the name used in titles and facts changes; an open dialog, the pending deletion and a
    // running job are kept.
    Q_EMIT subjectChanged();
}

void MediaDeletion::reset()
{
    // Answers still on their way belong to the previous employee: the new generation drops them.
    ++m_generation;
    // Stopping the timer and clearing the job id empties jobText; no request is sent to the
    // server's job.
    m_jobTimer.stop();
    m_jobPolling = false;
    m_jobId.clear();
    m_job = JobState{};
    m_pending = Pending{};
    m_counting = false;
    m_dialog = Dialog{};
    Q_EMIT dialogChanged();
    Q_EMIT jobChanged();
    // An empty text and tone clear any notice left from the previous workstation.
    Q_EMIT notice(QString(), QString());
}

void MediaDeletion::setRecordings(bool recordings)
{
    if (m_recordings == recordings)
        return;
    m_recordings = recordings;
    // Switching kind does not reset the dialog or the pending deletion; noun, endpoints and texts
    // read m_recordings each time they are used.
    Q_EMIT kindChanged();
}

QString MediaDeletion::noun(qint64 n) const
{
    // Only exactly 1 is singular, so 0 gives "screenshots", 1 "screenshot" and 25 "screenshots".
    if (m_recordings)
        return n == 1 ? QStringLiteral("recording") : QStringLiteral("recordings");
    return n == 1 ? QStringLiteral("screenshot") : QStringLiteral("screenshots");
}

QString MediaDeletion::longDate(const QDate &date)
{
    // Uses the default QLocale, so weekday and month names follow the application's locale, while
    // the pattern fixes the order.
    return QLocale().toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
}

QJsonObject MediaDeletion::dayBounds(const QDate &from, const QDate &to) const
{
    // Local midnights, so a day across a daylight-saving change is 23 or 25 hours long.
    const QDateTime start(from, QTime(0, 0), m_zone);
    // The end is the local midnight after the last day, which makes the range half-open; for a
    // single day, from equals to and the span is that day's midnight to the next. In a zone two
    // hours ahead of UTC, local midnight becomes 22:00 UTC of the previous day.
    const QDateTime end(to.addDays(1), QTime(0, 0), m_zone);
    return {{QStringLiteral("fromUtc"), start.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("toUtc"), end.toUTC().toString(Qt::ISODateWithMs)}};
}

void MediaDeletion::deleteDay(const QString &date)
{
    // Only strict ISO yyyy-MM-dd is accepted; a string that does not parse opens nothing and shows
    // no notice.
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid())
        return;
    Scope scope;
    scope.body = dayBounds(day, day);
    // The readable scope text is sent with the request alongside the UTC bounds.
    scope.body.insert(QStringLiteral("scope"), longDate(day));
    scope.title = QStringLiteral("Delete all screenshots from %1").arg(longDate(day));
    scope.scopeFact = fact(QStringLiteral("Day"), longDate(day));
    startBulk(std::move(scope));
}

void MediaDeletion::deleteRange(const QString &from, const QString &to)
{
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QDate last = QDate::fromString(to, Qt::ISODate);
    // A reversed range is ignored without a notice; from equal to to is allowed and covers one
    // day.
    if (!first.isValid() || !last.isValid() || first > last)
        return;
    const QString both = QStringLiteral("%1 – %2").arg(longDate(first), longDate(last));
    Scope scope;
    scope.body = dayBounds(first, last);
    scope.body.insert(QStringLiteral("scope"), both);
    scope.title = QStringLiteral("Delete screenshots in this date range");
    // A one-day range shows one date instead of the same date twice.
    scope.scopeFact = fact(QStringLiteral("Dates"), first == last ? longDate(first) : both);
    startBulk(std::move(scope));
}

void MediaDeletion::deleteAll()
{
    Scope scope;
    const QString what = m_recordings ? QStringLiteral("recordings") : QStringLiteral("screenshots");
    // This body carries no bounds and no ids, only the scope text and the vmId that startBulk
    // adds.
    scope.body.insert(QStringLiteral("scope"), QStringLiteral("all %1 for %2").arg(what, m_employee));
    scope.title = QStringLiteral("Delete all %1 for %2").arg(what, m_employee);
    // For recordings scopeFact stays empty; their dialog does not use it.
    if (!m_recordings)
        scope.scopeFact = fact(QStringLiteral("Scope"), QStringLiteral("Every screenshot"));
    startBulk(std::move(scope));
}

void MediaDeletion::deleteSelected(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    const qint64 n = ids.size();
    Scope scope;
    scope.ids = ids;
    // The ids go out as a JSON array and are also kept in scope.ids, so a successful deletion can
    // report exactly which items are gone.
    scope.body.insert(QStringLiteral("ids"), QJsonArray::fromStringList(ids));
    scope.body.insert(QStringLiteral("scope"), QStringLiteral("%1 selected").arg(n));
    scope.title = QStringLiteral("Delete %1 selected %2").arg(n).arg(noun(n));
    if (!m_recordings)
        scope.scopeFact = fact(QStringLiteral("Scope"), QStringLiteral("%1 selected").arg(n));
    startBulk(std::move(scope));
}

void MediaDeletion::startBulk(Scope scope)
{
    // No new bulk request starts without a client, while a count is in flight, or while a dialog
    // is open, so m_pending is never replaced beneath an open confirmation.
    if (!m_api || m_counting || m_dialog.open)
        return;
    // The vmId is added here, once, for every kind of bulk scope.
    scope.body.insert(QStringLiteral("vmId"), m_vmId);
    Q_EMIT notice(QString(), QString());
    // The task is not awaited; its result reaches the view through dialogChanged and notice.
    runBulk(std::move(scope));
}

QCoro::Task<> MediaDeletion::runBulk(Scope scope)
{
    // The guard detects that this object was destroyed while the request was awaited.
    QPointer<MediaDeletion> self(this);
    // counting stays true until the answer arrives, and startBulk refuses new requests meanwhile.
    m_counting = true;
    Q_EMIT dialogChanged();
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = compact(scope.body);
    const QString path = m_recordings ? QStringLiteral("/api/recordings/delete-preview")
                                      : QStringLiteral("/api/screenshots/delete-preview");
    // If reset runs during the await, the comparison fails and the answer is ignored; reset has
    // already set m_counting back to false.
    const quint64 generation = m_generation;
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self || generation != m_generation)
        co_return;
    m_counting = false;
    Q_EMIT dialogChanged();
    // A count must be a count: an unreadable answer is an error, never "nothing to delete".
    const QString countFallback = m_recordings ? QStringLiteral("Could not count the recordings.")
                                               : QStringLiteral("Could not count the screenshots.");
    JsonRead<QJsonObject> read =
        readObject(response, countFallback, {QStringLiteral("count"), QStringLiteral("asOfUtc")});
    // Beyond being present, count must be a JSON number and asOfUtc a string; otherwise the read
    // is replaced by an error with the same fallback message and the response's status.
    if (read.ok() && (!read.value->value(QLatin1String("count")).isDouble() ||
                      !read.value->value(QLatin1String("asOfUtc")).isString()))
        read = {std::nullopt, ApiError{countFallback, response.status, std::nullopt}};
    if (!read.ok()) {
        Q_EMIT notice(read.error.message, QStringLiteral("error"));
        co_return;
    }
    const QJsonObject &preview = *read.value;
    const qint64 count = preview.value(QLatin1String("count")).toInteger();
    // bytes may be absent, and toInteger then yields 0.
    const qint64 bytes = preview.value(QLatin1String("bytes")).toInteger();
    // A count of zero opens no dialog; it gives an information notice and a reload request
    // instead.
    if (count == 0) {
        Q_EMIT notice(m_recordings ? QStringLiteral("There is nothing to delete.")
                                   : QStringLiteral("There are no screenshots to delete there."),
                      QStringLiteral("information"));
        Q_EMIT reloadRequested();
        co_return;
    }
    const QString countText = format::count(count);
    // Screenshot sizes the server marks bytesEstimated get a "≈ " prefix; recording sizes never
    // do.
    const QString freed = m_recordings || !preview.value(QLatin1String("bytesEstimated")).toBool()
                              ? bytesText(bytes)
                              : QStringLiteral("≈ ") + bytesText(bytes);
    Dialog dialog;
    dialog.open = true;
    dialog.title = scope.title;
    if (m_recordings) {
        dialog.facts = {fact(QStringLiteral("Recordings"), countText), fact(QStringLiteral("Employee"), m_employee),
                        fact(QStringLiteral("Storage freed"), freed)};
        dialog.explanation = QStringLiteral("All %1 recordings and their video files are permanently deleted. This "
                                            "cannot be undone. Recordings uploaded after you opened this dialog are "
                                            "not included.")
                                 .arg(countText);
        // Only counts above BackgroundAbove get the background note, so 201 does and 200 does not.
        if (count > BackgroundAbove)
            dialog.explanation += QStringLiteral(" This many are deleted in the background; you can keep working while it runs.");
    } else {
        dialog.facts = {scope.scopeFact, fact(QStringLiteral("Employee"), m_employee),
                        fact(QStringLiteral("Screenshots"), countText), fact(QStringLiteral("Storage freed"), freed)};
        dialog.explanation = QStringLiteral(
            "The screenshot images are permanently deleted. The activity records they belonged to (application, time, "
            "category) are kept. This cannot be undone. Screenshots uploaded after you opened this dialog are not "
            "included.");
        if (count > BackgroundAbove)
            dialog.explanation += QStringLiteral(" This many are deleted in the background with progress shown here.");
    }
    // The noun follows the count: a count of one gives the singular.
    dialog.confirmLabel = QStringLiteral("Delete %1 %2").arg(countText, noun(count));
    // From 25 the administrator types the count, as plain digits.
    dialog.confirmValue = count >= TypedCountFrom ? QString::number(count) : QString();
    // m_pending is rebuilt from scratch, so single-item fields from an earlier deleteOne cannot
    // carry into this bulk confirm; asOfUtc and count are sent back with the bulk-delete.
    m_pending = Pending{};
    m_pending.scope = scope.body;
    m_pending.ids = scope.ids;
    m_pending.asOfUtc = preview.value(QLatin1String("asOfUtc")).toString();
    m_pending.count = count;
    setDialog(std::move(dialog));
}

void MediaDeletion::deleteOne(const QVariantMap &item)
{
    // Only an open dialog blocks a single deletion; there is no count request, so the dialog opens
    // at once.
    if (m_dialog.open)
        return;
    Dialog dialog;
    dialog.open = true;
    m_pending = Pending{};
    m_pending.single = true;
    // The request needs only the id; the other fields just feed the dialog.
    m_pending.singleId = item.value(QStringLiteral("id")).toString();
    if (m_recordings) {
        const QString size = bytesText(item.value(QStringLiteral("sizeBytes")).toLongLong());
        // The formatted size is kept for the success notice shown after the deletion.
        m_pending.singleSize = size;
        dialog.title = QStringLiteral("Delete recording");
        dialog.facts = {fact(QStringLiteral("Recording"), format::dateTime(item.value(QStringLiteral("startedUtc")).toString())),
                        fact(QStringLiteral("Employee"), m_employee),
                        fact(QStringLiteral("Length"), format::duration(item.value(QStringLiteral("durationSeconds")).toDouble())),
                        fact(QStringLiteral("Storage freed"), size)};
        dialog.explanation = QStringLiteral("The recording and its video file are permanently deleted. This cannot be "
                                            "undone, and the deletion is recorded in the audit log.");
        dialog.confirmLabel = QStringLiteral("Delete recording");
    } else {
        // The task label takes precedence over the application name; when both are empty the fact
        // shows format::unknown().
        QString application = item.value(QStringLiteral("taskLabel")).toString();
        if (application.isEmpty())
            application = item.value(QStringLiteral("applicationName")).toString();
        dialog.title = QStringLiteral("Delete screenshot");
        dialog.facts = {fact(QStringLiteral("Captured"), format::dateTime(item.value(QStringLiteral("capturedUtc")).toString())),
                        fact(QStringLiteral("Employee"), m_employee),
                        fact(QStringLiteral("Application"), application.isEmpty() ? format::unknown() : application)};
        dialog.explanation = QStringLiteral(
            "The screenshot image is permanently deleted; the activity record is kept. This cannot be undone.");
        dialog.confirmLabel = QStringLiteral("Delete screenshot");
    }
    setDialog(std::move(dialog));
}

void MediaDeletion::setDialog(Dialog dialog)
{
    // The whole dialog state is replaced, so setDialog({}) closes it and clears busy and error in
    // one step.
    m_dialog = std::move(dialog);
    Q_EMIT dialogChanged();
}

void MediaDeletion::cancel()
{
    // While a request is in flight, cancel does nothing.
    if (m_dialog.busy)
        return;
    setDialog({});
}

void MediaDeletion::confirm()
{
    // Confirming needs an open dialog, no request already running, and a client.
    if (!m_dialog.open || m_dialog.busy || !m_api)
        return;
    // busy is set before the request starts, so a second confirm does nothing while the first one
    // runs.
    m_dialog.busy = true;
    m_dialog.error.clear();
    Q_EMIT dialogChanged();
    // m_pending is passed by value, so the request uses what was pending at the moment of
    // confirming.
    runConfirm(m_pending);
}

QCoro::Task<> MediaDeletion::runConfirm(Pending pending)
{
    QPointer<MediaDeletion> self(this);
    const quint64 generation = m_generation;
    if (pending.single) {
        RequestOptions options;
        options.method = QByteArrayLiteral("DELETE");
        // Recordings are addressed by id alone, screenshots by vmId and id.
        const QString path = m_recordings
                                 ? QStringLiteral("/api/recordings/%1").arg(encoded(pending.singleId))
                                 : QStringLiteral("/api/vms/%1/screenshots/%2").arg(encoded(m_vmId), encoded(pending.singleId));
        const ApiResponse response = co_await m_api->apiRequest(path, options);
        if (!self || generation != m_generation)
            co_return;
        // On failure the dialog stays open with the error and busy cleared, so the administrator
        // can try again or cancel.
        if (!response.ok()) {
            m_dialog.busy = false;
            m_dialog.error = readErrorMessage(response, m_recordings ? QStringLiteral("Failed to delete the recording.")
                                                                    : QStringLiteral("Failed to delete the screenshot."));
            Q_EMIT dialogChanged();
            co_return;
        }
        setDialog({});
        // A deleted recording reports its id through finishDeletion; a deleted screenshot closes
        // the viewer and reloads.
        if (m_recordings) {
            Q_EMIT notice(QStringLiteral("Recording deleted · %1 freed.").arg(pending.singleSize), QStringLiteral("success"));
            // everything is false because only this one id is gone.
            finishDeletion({pending.singleId}, false);
        } else {
            Q_EMIT viewerCloseRequested();
            Q_EMIT notice(QStringLiteral("Screenshot deleted."), QStringLiteral("success"));
            Q_EMIT reloadRequested();
        }
        co_return;
    }

    // The counted moment and the expected count are sent with the original scope, so the request
    // states exactly what the administrator confirmed.
    QJsonObject body = pending.scope;
    body.insert(QStringLiteral("asOfUtc"), pending.asOfUtc);
    body.insert(QStringLiteral("expectedCount"), pending.count);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = compact(body);
    const ApiResponse response = co_await m_api->apiRequest(
        m_recordings ? QStringLiteral("/api/recordings/bulk-delete") : QStringLiteral("/api/screenshots/bulk-delete"),
        options);
    if (!self || generation != m_generation)
        co_return;
    // A 409 keeps the dialog open with busy cleared, so confirm can be pressed again with the same
    // pending scope.
    if (response.reached() && response.status == 409) {
        // What the scope covers changed since the count: show it again and let the administrator decide.
        Q_EMIT reloadRequested();
        m_dialog.busy = false;
        m_dialog.error = readErrorMessage(response, QStringLiteral("The selection changed. Review it and confirm again."));
        Q_EMIT dialogChanged();
        co_return;
    }
    // An answer without an outcome does not say what happened: it stays in the dialog as a failure.
    const JsonRead<QJsonObject> read =
        readObject(response, QStringLiteral("The deletion did not complete."), {QStringLiteral("outcome")});
    if (!read.ok()) {
        m_dialog.busy = false;
        m_dialog.error = read.error.message;
        Q_EMIT dialogChanged();
        co_return;
    }
    const QJsonObject &result = *read.value;
    const QString outcome = result.value(QLatin1String("outcome")).toString();
    // From here on the request has succeeded: the dialog closes and the selection is cleared
    // before the outcome is reported.
    setDialog({});
    Q_EMIT selectionCleared();
    // Queued gives no notice yet; progress and the final notice come from the job polls.
    if (outcome == QLatin1String("Queued")) {
        startJob(result.value(QLatin1String("jobId")).toString());
        co_return;
    }
    if (outcome == QLatin1String("Deleted")) {
        const qint64 count = result.value(QLatin1String("count")).toInteger();
        const qint64 bytes = result.value(QLatin1String("bytes")).toInteger();
        QString text = QStringLiteral("Deleted %1 %2").arg(format::count(count), noun(count));
        // Screenshots that freed 0 bytes leave out the freed part; recordings always show it.
        if (m_recordings || bytes != 0)
            text += QStringLiteral(" · %1 freed").arg(bytesText(bytes));
        Q_EMIT notice(text + u'.', QStringLiteral("success"));
    } else {
        Q_EMIT notice(QStringLiteral("There was nothing left to delete."), QStringLiteral("information"));
    }
    // An empty id list means a day, range or all scope, so everything is true; a selection passes
    // the ids that were sent.
    finishDeletion(pending.ids, pending.ids.isEmpty());
}

void MediaDeletion::finishDeletion(const QStringList &ids, bool everything)
{
    // Recordings tell the view what is gone; screenshots close any open viewer and ask for a
    // reload.
    if (m_recordings) {
        Q_EMIT removed(ids, everything);
    } else {
        Q_EMIT viewerCloseRequested();
        Q_EMIT reloadRequested();
    }
}

void MediaDeletion::startJob(const QString &jobId)
{
    m_jobId = jobId;
    m_job = JobState{};
    Q_EMIT jobChanged();
    // The first poll goes out at once; the timer then repeats every JobPollMs (2000 ms) unless
    // setJobPollInterval changed it.
    pollJob(jobId);
    m_jobTimer.start();
}

QString MediaDeletion::jobText() const
{
    // With no job being followed, the text is empty.
    if (m_jobId.isEmpty())
        return {};
    QString text = QStringLiteral("Deleting in the background · %1 · ")
                       .arg(m_job.scopeLabel.isEmpty() ? QStringLiteral("…") : m_job.scopeLabel);
    // Until the first answer it reads "queued"; after that, processed of total, with "…" standing
    // in for a missing scope label.
    text += m_job.answered ? QStringLiteral("%1 of %2").arg(format::count(m_job.processed), format::count(m_job.total))
                           : QStringLiteral("queued");
    if (m_job.bytesFreed > 0)
        text += QStringLiteral(" · %1 freed").arg(bytesText(m_job.bytesFreed));
    return text;
}

int MediaDeletion::jobPercent() const
{
    // For example, 150 of 400 gives 37.5, which rounds to 38; a total of 0 gives 0 instead of
    // dividing by zero.
    return m_job.total > 0 ? int(std::lround(double(m_job.processed) * 100.0 / double(m_job.total))) : 0;
}

QCoro::Task<> MediaDeletion::pollJob(QString jobId)
{
    QPointer<MediaDeletion> self(this);
    // With no client nothing is requested, and m_jobPolling stays false so the next tick can try
    // again.
    if (!m_api)
        co_return;
    m_jobPolling = true;
    const quint64 generation = m_generation;
    const ApiResponse response =
        co_await m_api->apiRequest(QStringLiteral("/api/data-retention/jobs/%1").arg(encoded(jobId)));
    // m_jobPolling is cleared even for an answer that turns out to be stale, so polling can go on.
    if (!self)
        co_return;
    m_jobPolling = false;
    // A later job or another employee replaced this one, or it already finished; failed and unreadable
    // reads are ignored (the next poll tries again), so a job never finishes on an answer without a status.
    const JsonRead<QJsonObject> read =
        readObject(response, QStringLiteral("Failed to read the deletion job."), {QStringLiteral("status")});
    if (generation != m_generation || jobId != m_jobId || !read.ok())
        co_return;
    const QJsonObject &job = *read.value;
    m_job.answered = true;
    // Server texts are capped with boundedText before display, here at 200 characters.
    m_job.scopeLabel = boundedText(job.value(QLatin1String("scopeLabel")).toString(), 200);
    m_job.processed = job.value(QLatin1String("processedItems")).toInteger();
    m_job.total = job.value(QLatin1String("totalItems")).toInteger();
    m_job.bytesFreed = job.value(QLatin1String("bytesFreed")).toInteger();
    const QString status = job.value(QLatin1String("status")).toString();
    // Any status other than Completed or Failed, including unknown ones, counts as still running.
    if (status != QLatin1String("Completed") && status != QLatin1String("Failed")) {
        Q_EMIT jobChanged();
        co_return;
    }
    // Stopping the timer and clearing m_jobId ends polling; any later answer for this id fails the
    // jobId check.
    m_jobTimer.stop();
    m_jobId.clear();
    Q_EMIT jobChanged();
    const QString what = m_recordings ? QStringLiteral("recordings") : QStringLiteral("screenshots");
    if (status == QLatin1String("Completed")) {
        Q_EMIT notice(QStringLiteral("Deleted %1 %2 · %3 freed.")
                          .arg(format::count(m_job.processed), what, bytesText(m_job.bytesFreed)),
                      QStringLiteral("success"));
    } else {
        QString error = boundedText(job.value(QLatin1String("error")).toString());
        if (error.isEmpty())
            error = QStringLiteral("unknown error");
        Q_EMIT notice(m_recordings
                          ? QStringLiteral("The background deletion stopped after %1 recordings: %2. Nothing else was "
                                           "changed; you can run it again.")
                                .arg(format::count(m_job.processed), error)
                          : QStringLiteral("The background deletion stopped after %1 screenshots: %2. You can run it again.")
                                .arg(format::count(m_job.processed), error),
                      QStringLiteral("error"));
    }
    // However the job ended, the view is told to refresh: recordings by reporting everything
    // removed, screenshots by a reload.
    if (m_recordings)
        Q_EMIT removed({}, true);
    else
        Q_EMIT reloadRequested();
}

} // namespace korvane::media
