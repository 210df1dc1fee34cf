/*
 * Drives the software tab for one workstation. setApi, setVmId and setActive each call start; once
 * api, id and active are all present, start runs the repeat timer and, once per workstation,
 * loadAll fetches pending install requests, installed apps and the daily report. The timer's
 * refreshWaiting re-reads only the pending requests. approve and deny go through decide and
 * runDecision, which mark the id busy and drop it from the list on success. Every coroutine
 * carries the generation it began with and returns silently if the workstation changed; re-reads
 * also carry the decision epoch.
 */
#include "console/workstations/softwaretabmodel.h"

#include "console/net/jsonreader.h"
#include "console/ui/formats.h"
#include "console/workstations/approvalrules.h"

#include <QUrl>

namespace korvane {

using namespace workstations;

namespace {

// Anything but a JSON string, including null or a missing key, becomes the empty string. Strings
// pass through boundedText with a limit of 300.
QString optionalText(const QJsonObject &item, const char *name)
{
    const QJsonValue value = item.value(QLatin1String(name));
    return value.isString() ? boundedText(value.toString(), 300) : QString();
}

} // namespace

SoftwareTabModel::SoftwareTabModel(QObject *parent)
    : QObject(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    m_timer.setInterval(RefreshMs);
    // The timer only re-reads the pending requests. start() starts it and setActive(false) stops
    // it.
    connect(&m_timer, &QTimer::timeout, this, &SoftwareTabModel::refreshWaiting);
}

void SoftwareTabModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // Setting the api may complete the conditions start() waits for.
    start();
}

void SoftwareTabModel::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    // Another workstation: nothing of the last one may land here.
    ++m_generation;
    // Clearing started lets start() run a full load for the new workstation. The timer is not
    // stopped here, so it keeps running while the tab is active.
    m_started = false;
    m_loaded = false;
    m_waiting = {};
    m_daily = {};
    m_apps = {};
    m_busy.clear();
    m_spinnerId.clear();
    Q_EMIT vmIdChanged();
    Q_EMIT loadedChanged();
    Q_EMIT waitingChanged();
    Q_EMIT dailyChanged();
    Q_EMIT appsChanged();
    Q_EMIT busyChanged();
    // setError emits only when the text actually changes.
    setError({});
    start();
}

void SoftwareTabModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (!active)
        m_timer.stop();
    start();
}

void SoftwareTabModel::start()
{
    // Active, an api and a non-empty vmId are all required. Without one, this does nothing until
    // the setter that supplies it calls start() again.
    if (!m_active || !m_api || m_vmId.isEmpty())
        return;
    if (!m_timer.isActive())
        m_timer.start();
    if (m_started)
        return;
    // started is set before any answer arrives. A load that fails is therefore not retried by
    // start() for this workstation.
    m_started = true;
    loadAll(m_generation);
}

void SoftwareTabModel::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

QCoro::Task<> SoftwareTabModel::loadAll(quint64 generation)
{
    // The guard shows whether the model was destroyed while a request was awaited; m_generation is
    // read only after checking it.
    QPointer<SoftwareTabModel> self(this);
    QPointer<ApiClient> api = m_api;
    // The id is percent-encoded so characters such as '/' or '?' cannot change the path.
    const QString base = QStringLiteral("/api/vms/") + QString::fromLatin1(QUrl::toPercentEncoding(m_vmId));
    const QString waitingPath = base + QStringLiteral("/install-requests?status=Pending");
    const QString appsPath = base + QStringLiteral("/software");
    const QString dailyPath = base + QStringLiteral("/software/daily");
    // All three at once; shown when every one has answered.
    QCoro::Task<ApiResponse> waitingCall = api->apiRequest(waitingPath);
    QCoro::Task<ApiResponse> appsCall = api->apiRequest(appsPath);
    QCoro::Task<ApiResponse> dailyCall = api->apiRequest(dailyPath);
    const ApiResponse waitingAnswer = co_await std::move(waitingCall);
    const ApiResponse appsAnswer = co_await std::move(appsCall);
    const ApiResponse dailyAnswer = co_await std::move(dailyCall);
    // Each vmId change bumps the generation. An answer is therefore dropped even if the id was
    // switched away and back to the same value.
    if (!self || generation != m_generation)
        co_return;
    const JsonRead<QJsonArray> waiting = readArray(waitingAnswer, WaitingFallback, {}, {QStringLiteral("id")});
    const JsonRead<QJsonArray> apps = readArray(appsAnswer, AppsFallback, {}, {QStringLiteral("name")});
    const JsonRead<QJsonObject> daily = readObject(dailyAnswer, DailyFallback);
    // The first failure in request order wins: waiting, then apps, then daily. On any failure
    // nothing is stored and loaded stays false.
    const ApiError *failure = !waiting.ok() ? &waiting.error : !apps.ok() ? &apps.error : !daily.ok() ? &daily.error : nullptr;
    if (failure) {
        setError(failure->message);
        co_return;
    }
    m_waiting = *waiting.value;
    m_apps = *apps.value;
    m_daily = *daily.value;
    m_loaded = true;
    Q_EMIT loadedChanged();
    Q_EMIT waitingChanged();
    Q_EMIT dailyChanged();
    Q_EMIT appsChanged();
}

void SoftwareTabModel::refreshWaiting()
{
    // Nothing is re-read until the first full load has succeeded, so the timer's early ticks do
    // nothing.
    if (!m_api || m_vmId.isEmpty() || !m_loaded)
        return;
    // The current epoch goes with the call, so a decision answered while the call is in flight
    // voids its result.
    rereadWaiting(m_generation, m_decisionEpoch);
}

QCoro::Task<> SoftwareTabModel::rereadWaiting(quint64 generation, quint64 epoch)
{
    QPointer<SoftwareTabModel> self(this);
    const QString path = QStringLiteral("/api/vms/") + QString::fromLatin1(QUrl::toPercentEncoding(m_vmId)) +
                         QStringLiteral("/install-requests?status=Pending");
    const ApiResponse answer = co_await m_api->apiRequest(path);
    // Dropped when the workstation changed or a decision answered meanwhile: this list may still hold
    // the decided request.
    if (!self || generation != m_generation || epoch != m_decisionEpoch)
        co_return;
    const JsonRead<QJsonArray> waiting = readArray(answer, WaitingFallback, {}, {QStringLiteral("id")});
    // A failure keeps the current list and shows no error. An identical list emits nothing, so the
    // view is not rebuilt on every tick.
    if (!waiting.ok() || *waiting.value == m_waiting)
        co_return;
    m_waiting = *waiting.value;
    Q_EMIT waitingChanged();
}

void SoftwareTabModel::decide(const QString &requestId, bool approve)
{
    // A request already being decided is ignored, so a double click sends only one POST.
    if (!m_api || requestId.isEmpty() || m_busy.contains(requestId))
        return;
    m_busy.insert(requestId);
    // The spinner follows the latest decision. Earlier decisions keep only their disabled buttons
    // through the busy set.
    m_spinnerId = requestId;
    Q_EMIT busyChanged();
    setError({});
    runDecision(m_generation, requestId, approve);
}

QCoro::Task<> SoftwareTabModel::runDecision(quint64 generation, QString requestId, bool approve)
{
    QPointer<SoftwareTabModel> self(this);
    const QString path = QStringLiteral("/api/install-requests/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(requestId)) +
                         (approve ? QStringLiteral("/approve") : QStringLiteral("/deny"));
    RequestOptions options;
    options.method = "POST";
    const ApiResponse answer = co_await m_api->apiRequest(path, options);
    // Only a workstation change drops this answer; decisions do not check the epoch.
    if (!self || generation != m_generation)
        co_return;
    // The epoch is bumped on every answer, success or failure, before the list changes. Any
    // re-read sent earlier is therefore discarded.
    ++m_decisionEpoch;
    m_busy.remove(requestId);
    // When decisions overlap and an earlier one answers first, the spinner stays on the later
    // request.
    if (m_spinnerId == requestId)
        m_spinnerId.clear();
    if (answer.ok()) {
        // Only the first entry with this id is removed. If the request is not listed, the list
        // stays as it is, but waitingChanged is still emitted.
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting.at(i).toObject().value(QStringLiteral("id")).toString() == requestId) {
                m_waiting.removeAt(i);
                break;
            }
        }
        Q_EMIT waitingChanged();
    } else {
        // The error message is read from the answer, with the approve or deny fallback text.
        setError(readObject(answer, approve ? ApproveFallback : DenyFallback).error.message);
    }
    Q_EMIT busyChanged();
}

QVariantList SoftwareTabModel::waiting() const
{
    QVariantList list;
    for (const QJsonValue &value : m_waiting) {
        const QJsonObject r = value.toObject();
        list.append(QVariantMap{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toVariant().toString()},
            {QStringLiteral("processName"), optionalText(r, "processName")},
            {QStringLiteral("publisher"), optionalText(r, "publisher")},
            {QStringLiteral("filePath"), optionalText(r, "filePath")},
            {QStringLiteral("who"), boundedText(requesterOf(r), 200)},
            {QStringLiteral("when"), format::dateTime(r.value(QStringLiteral("createdUtc")).toString())},
            {QStringLiteral("screenshotRef"), optionalText(r, "screenshotRef")},
        });
    }
    return list;
}

QString SoftwareTabModel::dailyHeading() const
{
    const QString date = m_daily.value(QStringLiteral("date")).toString();
    // The dated heading needs both a finished load and a non-empty date; otherwise the "today"
    // wording is shown.
    return m_loaded && !date.isEmpty() ? QStringLiteral("Installed & removed on %1").arg(boundedText(date, 40))
                                       : QStringLiteral("Installed & removed today");
}

QVariantList SoftwareTabModel::dailyInstalled() const
{
    QVariantList list;
    for (const QJsonValue &value : m_daily.value(QStringLiteral("installed")).toArray()) {
        const QJsonObject app = value.toObject();
        list.append(QVariantMap{{QStringLiteral("name"), optionalText(app, "name")},
                                {QStringLiteral("publisher"), optionalText(app, "publisher")},
                                {QStringLiteral("version"), optionalText(app, "version")}});
    }
    return list;
}

QVariantList SoftwareTabModel::dailyRemoved() const
{
    QVariantList list;
    for (const QJsonValue &value : m_daily.value(QStringLiteral("removed")).toArray()) {
        const QJsonObject app = value.toObject();
        list.append(QVariantMap{{QStringLiteral("name"), optionalText(app, "name")},
                                {QStringLiteral("publisher"), optionalText(app, "publisher")}});
    }
    return list;
}

void SoftwareTabModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
    // Search changes the filtered list, so appsChanged is emitted too, which also refreshes the
    // heading and the empty text.
    Q_EMIT appsChanged();
}

QString SoftwareTabModel::appsHeading() const
{
    if (!m_loaded)
        return QStringLiteral("Installed apps");
    // The count covers every app whose removedUtc is null or missing, whatever the search. For
    // example, three apps with one removed give "Installed apps (2)".
    int count = 0;
    for (const QJsonValue &value : m_apps)
        count += value.toObject().value(QStringLiteral("removedUtc")).isNull() ||
                 value.toObject().value(QStringLiteral("removedUtc")).isUndefined();
    return QStringLiteral("Installed apps (%1)").arg(count);
}

QVariantList SoftwareTabModel::apps() const
{
    QVariantList list;
    const QString needle = m_search.trimmed().toLower();
    const QDateTime now = m_now();
    for (const QJsonValue &value : m_apps) {
        const QJsonObject app = value.toObject();
        const QJsonValue removed = app.value(QStringLiteral("removedUtc"));
        // Removed apps and those appMatches rejects are skipped. The needle is trimmed and
        // lower-cased the same way searchNeedle does it.
        if (!(removed.isNull() || removed.isUndefined()) || !appMatches(app, needle))
            continue;
        // A missing fromBaseline counts as true.
        const bool isNew = isNewApp(app.value(QStringLiteral("fromBaseline")).toBool(true),
                                    format::parseServerTime(app.value(QStringLiteral("firstSeenUtc")).toString()), now);
        list.append(QVariantMap{{QStringLiteral("id"), app.value(QStringLiteral("id")).toVariant().toString()},
                                {QStringLiteral("name"), optionalText(app, "name")},
                                {QStringLiteral("publisher"), optionalText(app, "publisher")},
                                {QStringLiteral("version"), optionalText(app, "version")},
                                {QStringLiteral("isNew"), isNew}});
    }
    return list;
}

QString SoftwareTabModel::appsEmptyText() const
{
    // Before the load, no empty text is shown.
    if (!m_loaded)
        return {};
    bool anyInstalled = false;
    for (const QJsonValue &value : m_apps) {
        const QJsonValue removed = value.toObject().value(QStringLiteral("removedUtc"));
        anyInstalled |= removed.isNull() || removed.isUndefined();
    }
    // Tells an empty inventory apart from a search that hides everything; the second case builds
    // apps() again to check.
    if (!anyInstalled)
        return QStringLiteral("No installed apps reported yet. The agent reports them within a few minutes of coming online.");
    return apps().isEmpty() ? QStringLiteral("No apps match your search.") : QString();
}

} // namespace korvane
