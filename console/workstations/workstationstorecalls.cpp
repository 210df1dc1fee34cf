#include "console/workstations/workstationstore.h"

#include "console/net/errorbody.h"

#include <QJsonDocument>
#include <QUrl>

// The store's one-off calls about a single workstation.

namespace korvane {

using namespace workstations;

namespace {

QString encodedId(const QString &id)
{
    // Ids come from the server; encoding keeps one from reaching another path.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

void WorkstationStore::requestPresence(const QString &id)
{
    runPresence(id);
}

QCoro::Task<> WorkstationStore::runPresence(QString id)
{
    QPointer<WorkstationStore> self(this);
    const Outcome<PresenceInfo> outcome = co_await presence(id);
    if (!self)
        co_return;
    if (outcome.ok())
        Q_EMIT presenceArrived(id, outcome.value->toVariant());
    else
        Q_EMIT presenceFailed(id, outcome.error.message);
}

namespace {

ApiError failureOf(const ApiResponse &response, const QString &fallback)
{
    return response.reached() ? toApiError(response, fallback) : ApiError{fallback, 0, std::nullopt};
}

} // namespace

QCoro::Task<Outcome<PresenceInfo>> WorkstationStore::presence(QString id)
{
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return Outcome<PresenceInfo>{std::nullopt, {PresenceFallback, 0, std::nullopt}};
    const ApiResponse response =
        co_await api->apiRequest(QStringLiteral("/api/vms/%1/presence").arg(encodedId(id)));
    if (!response.ok())
        co_return Outcome<PresenceInfo>{std::nullopt, failureOf(response, PresenceFallback)};
    co_return Outcome<PresenceInfo>{PresenceInfo::fromJson(QJsonDocument::fromJson(response.body).object()),
                                    {}};
}

QCoro::Task<Outcome<WorkstationDetail>> WorkstationStore::fetchWorkstation(QString id)
{
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return Outcome<WorkstationDetail>{std::nullopt, {RecordFallback, 0, std::nullopt}};
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/vms/%1").arg(encodedId(id)));
    if (!response.ok())
        co_return Outcome<WorkstationDetail>{std::nullopt, failureOf(response, RecordFallback)};
    const QJsonObject json = QJsonDocument::fromJson(response.body).object();
    co_return Outcome<WorkstationDetail>{
        WorkstationDetail{recordFromServer(json), json.value(QStringLiteral("sourceResolution")).toString()},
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
    if (response.ok())
        co_return std::nullopt;
    co_return response.reached() ? readErrorMessage(response, DeleteFallback) : DeleteFallback;
}

} // namespace korvane
