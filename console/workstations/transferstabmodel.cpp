/*
 * Shows the held archive uploads of one workstation as waiting ("Pending") and earlier requests,
 * and sends approve or deny decisions. `setApi`, `setVmId` and `setActive` all go through
 * `start()`, which keeps the refresh timer running and makes one non-silent first load per
 * computer. Timer ticks call `refresh()` for silent loads. A decision's answer replaces its
 * request in `m_items` and bumps `m_decisionEpoch`, so that loads sent before the answer are
 * dropped. `m_generation`, bumped on a computer change, drops loads and decisions from the
 * previous computer.
 */
#include "console/workstations/transferstabmodel.h"

#include "console/net/jsonreader.h"
#include "console/ui/formats.h"
#include "console/workstations/approvalrules.h"

#include <QUrl>

namespace korvane {

using namespace workstations;

namespace {

QString text(const QJsonObject &item, const char *name, int max = 300)
{
    const QJsonValue value = item.value(QLatin1String(name));
    // Any value that is not a string, a missing field included, shows as empty text instead of
    // JSON.
    return value.isString() ? boundedText(value.toString(), max) : QString();
}

QString requestIdOf(const QJsonObject &item)
{
    return item.value(QStringLiteral("id")).toVariant().toString();
}

} // namespace

TransfersTabModel::TransfersTabModel(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &TransfersTabModel::refresh);
}

void TransfersTabModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    start();
}

void TransfersTabModel::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    ++m_generation;
    // Clearing `m_started` lets `start()` make a fresh, non-silent first load for the new
    // computer.
    m_started = false;
    m_loaded = false;
    m_items = {};
    m_busy.clear();
    m_spinnerId.clear();
    Q_EMIT vmIdChanged();
    Q_EMIT listChanged();
    Q_EMIT busyChanged();
    setError({});
    start();
}

void TransfersTabModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    // `start()` below turns the timer back on only while active.
    if (!active)
        m_timer.stop();
    start();
}

void TransfersTabModel::start()
{
    if (!m_active || !m_api || m_vmId.isEmpty())
        return;
    // Runs on every call, so showing the tab again restarts the timer. Because `m_started` stays
    // true, it does not make a new first load: the next read comes on the next tick.
    if (!m_timer.isActive())
        m_timer.start();
    if (m_started)
        return;
    m_started = true;
    load(m_generation, m_decisionEpoch, false);
}

void TransfersTabModel::refresh()
{
    // Does not check `active`, so a direct call re-reads even while the tab is hidden.
    if (m_api && !m_vmId.isEmpty())
        load(m_generation, m_decisionEpoch, true);
}

void TransfersTabModel::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

QCoro::Task<> TransfersTabModel::load(quint64 generation, quint64 epoch, bool silent)
{
    QPointer<TransfersTabModel> self(this);
    const QString path = QStringLiteral("/api/vms/") + QString::fromLatin1(QUrl::toPercentEncoding(m_vmId)) +
                         QStringLiteral("/file-transfer-requests");
    const ApiResponse answer = co_await m_api->apiRequest(path);
    // A decision answered after this load was sent has already bumped the epoch, so this older
    // list cannot undo the replaced request.
    if (!self || generation != m_generation || epoch != m_decisionEpoch)
        co_return;
    const JsonRead<QJsonArray> items =
        readArray(answer, LoadFallback, {}, {QStringLiteral("id"), QStringLiteral("status")});
    if (!items.ok()) {
        // Timer re-reads keep the old list and the old error line when they fail.
        if (!silent)
            setError(items.error.message);
        co_return;
    }
    // An unchanged list emits nothing, so the views are not rebuilt every 15 seconds.
    if (m_loaded && *items.value == m_items)
        co_return;
    m_items = *items.value;
    m_loaded = true;
    Q_EMIT listChanged();
}

void TransfersTabModel::decide(const QString &requestId, bool approve)
{
    // Busy marks are per request: different requests can be decided at the same time, but the same
    // one only once until its answer arrives. `m_spinnerId` follows only the latest request.
    if (!m_api || requestId.isEmpty() || m_busy.contains(requestId))
        return;
    m_busy.insert(requestId);
    m_spinnerId = requestId;
    Q_EMIT busyChanged();
    setError({});
    runDecision(m_generation, requestId, approve);
}

QCoro::Task<> TransfersTabModel::runDecision(quint64 generation, QString requestId, bool approve)
{
    QPointer<TransfersTabModel> self(this);
    const QString path = QStringLiteral("/api/file-transfer-requests/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(requestId)) +
                         (approve ? QStringLiteral("/approve") : QStringLiteral("/deny"));
    RequestOptions options;
    options.method = "POST";
    const ApiResponse answer = co_await m_api->apiRequest(path, options);
    if (!self || generation != m_generation)
        co_return;
    // The epoch is bumped on failure as well, so any load in flight is dropped either way.
    ++m_decisionEpoch;
    m_busy.remove(requestId);
    if (m_spinnerId == requestId)
        m_spinnerId.clear();
    const JsonRead<QJsonObject> updated = readObject(answer, approve ? ApproveFallback : DenyFallback,
                                                     {QStringLiteral("id"), QStringLiteral("status")});
    if (updated.ok()) {
        // When the request is no longer in the list, nothing is replaced, but `listChanged` is
        // still emitted.
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (requestIdOf(m_items.at(i).toObject()) == requestId) {
                m_items.replace(i, *updated.value);
                break;
            }
        }
        Q_EMIT listChanged();
    } else {
        setError(updated.error.message);
    }
    Q_EMIT busyChanged();
}

QVariantList TransfersTabModel::waiting() const
{
    QVariantList list;
    for (const QJsonValue &value : m_items) {
        const QJsonObject t = value.toObject();
        if (t.value(QStringLiteral("status")).toString() != QLatin1String("Pending"))
            continue;
        // The size arrives as a JSON number and is cut to whole bytes before `heldFileSize`
        // formats it.
        QString details = heldFileSize(qint64(t.value(QStringLiteral("sizeBytes")).toDouble()));
        const QString type = text(t, "detectedType", 40);
        const QString site = text(t, "site", 200);
        if (!type.isEmpty())
            details += QStringLiteral(" · ") + type;
        if (!site.isEmpty())
            details += QStringLiteral(" · to ") + site;
        const QString sha = text(t, "sha256", 128);
        list.append(QVariantMap{
            {QStringLiteral("id"), requestIdOf(t)},
            {QStringLiteral("fileName"), text(t, "fileName")},
            {QStringLiteral("details"), details},
            {QStringLiteral("who"), boundedText(requesterOf(t), 200)},
            {QStringLiteral("when"), format::dateTime(t.value(QStringLiteral("createdUtc")).toString())},
            {QStringLiteral("digest"), sha.isEmpty() ? QString() : shortDigest(sha)},
            {QStringLiteral("sha256"), sha},
            {QStringLiteral("screenshotRef"), text(t, "screenshotRef")},
        });
    }
    return list;
}

QVariantList TransfersTabModel::earlier() const
{
    QVariantList list;
    for (const QJsonValue &value : m_items) {
        const QJsonObject t = value.toObject();
        const QString status = t.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("Pending"))
            continue;
        // The status is bounded to 40 characters before it picks the badge, so an overlong status
        // still gives a short badge text.
        const Badge badge = transferBadge(boundedText(status, 40));
        list.append(QVariantMap{
            {QStringLiteral("id"), requestIdOf(t)},
            {QStringLiteral("fileName"), text(t, "fileName")},
            {QStringLiteral("site"), text(t, "site", 200)},
            {QStringLiteral("when"), format::dateTime(t.value(QStringLiteral("createdUtc")).toString())},
            {QStringLiteral("badge"), badge.text},
            {QStringLiteral("tone"), badge.tone},
        });
    }
    return list;
}

} // namespace korvane
