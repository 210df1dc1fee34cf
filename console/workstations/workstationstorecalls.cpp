/*
 * Asks the server about one workstation at a time: its presence, its full record, or its deletion.
 * Each request is a coroutine that first copies the API client into a guarded pointer, and a
 * missing client yields the matching fallback error with status 0 instead of a request.
 * requestPresence starts runPresence without waiting for it, and runPresence turns the outcome
 * into a presenceArrived or presenceFailed signal. presence and fetchWorkstation return an
 * Outcome, while deleteWorkstation returns only an error message or nothing.
 */
#include "console/workstations/workstationstore.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QUrl>

// The store's one-off calls about a single workstation.

namespace korvane {

using namespace workstations;

namespace {

// For example, an id containing a slash comes out with it percent-encoded, so it stays a single
// path segment.
QString encodedId(const QString &id)
{
    // Ids come from the server; encoding keeps one from reaching another path.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

void WorkstationStore::requestPresence(const QString &id)
{
    // The returned task is not awaited here; the rest of runPresence continues when the answer
    // arrives and reports only through signals.
    runPresence(id);
}

QCoro::Task<> WorkstationStore::runPresence(QString id)
{
    QPointer<WorkstationStore> self(this);
    const Outcome<PresenceInfo> outcome = co_await presence(id);
    // The store can be destroyed while the request is out; the guarded pointer is then null and no
    // signal is emitted.
    if (!self)
        co_return;
    if (outcome.ok())
        Q_EMIT presenceArrived(id, outcome.value->toVariant());
    else
        Q_EMIT presenceFailed(id, outcome.error.message);
}

QCoro::Task<Outcome<PresenceInfo>> WorkstationStore::presence(QString id)
{
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return Outcome<PresenceInfo>{std::nullopt, {PresenceFallback, 0, std::nullopt}};
    const ApiResponse response =
        co_await api->apiRequest(QStringLiteral("/api/vms/%1/presence").arg(encodedId(id)));
    // An answer without the viewer count says nothing about who is watching: an error, not "nobody".
    const JsonRead<QJsonObject> read =
        readObject(response, PresenceFallback, {QStringLiteral("notificationState"), QStringLiteral("activeViewerCount")});
    // Both fields must have the right JSON type, so a count sent as a string fails the same way as
    // an unreadable answer.
    if (!read.ok() || !read.value->value(QStringLiteral("activeViewerCount")).isDouble() ||
        !read.value->value(QStringLiteral("notificationState")).isString())
        co_return Outcome<PresenceInfo>{std::nullopt,
                                        read.ok() ? ApiError{PresenceFallback, response.status, std::nullopt} : read.error};
    // Reaching here means both type checks passed; a readable body with wrong types got the
    // generic fallback with the response status, and an unreadable one kept readObject's own
    // error.
    co_return Outcome<PresenceInfo>{PresenceInfo::fromJson(*read.value), {}};
}

QCoro::Task<Outcome<WorkstationDetail>> WorkstationStore::fetchWorkstation(QString id)
{
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return Outcome<WorkstationDetail>{std::nullopt, {RecordFallback, 0, std::nullopt}};
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/vms/%1").arg(encodedId(id)));
    // Only id is required; a missing sourceResolution reads as an empty string before boundedText.
    const JsonRead<QJsonObject> read = readObject(response, RecordFallback, {QStringLiteral("id")});
    if (!read.ok())
        co_return Outcome<WorkstationDetail>{std::nullopt, read.error};
    const QJsonObject &json = *read.value;
    co_return Outcome<WorkstationDetail>{
        WorkstationDetail{recordFromServer(json), boundedText(json.value(QStringLiteral("sourceResolution")).toString())},
        {}};
}

QCoro::Task<std::optional<QString>> WorkstationStore::deleteWorkstation(QString id)
{
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return DeleteFallback;
    RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    const ApiResponse response =
        co_await api->apiRequest(QStringLiteral("/api/vms/%1").arg(encodedId(id)), options);
    // The optional carries a message only on failure, so success is reported as no value.
    if (response.ok())
        co_return std::nullopt;
    // A server that answered may explain the refusal in its error body; an unreached server leaves
    // only the fallback text.
    co_return response.reached() ? readErrorMessage(response, DeleteFallback) : DeleteFallback;
}

} // namespace korvane
