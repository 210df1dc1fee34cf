// The frame's reads of estate-wide figures and lists. Failures keep what is shown (the lists) or hide
// it (posture, DNS filtering); none of them reports an error.

#include "console/frame/frameviewmodel.h"
#include "console/frame/navigation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

void FrameViewModel::poll()
{
    if (!m_signedIn)
        return;
    const quint64 generation = m_generation;
    pollList(generation, QStringLiteral("/api/security-violations?cleared=false"),
             [this](const QJsonArray &items) { m_lockedOut = frame::lockedOutFrom(items); });
    pollList(generation, QStringLiteral("/api/monitoring-policies/maintenance"),
             [this](const QJsonArray &items) { m_maintenance = frame::maintenanceFrom(items); });
    pollList(generation, QStringLiteral("/api/install-requests/pending"),
             [this](const QJsonArray &items) { m_pendingInstalls = frame::pendingInstallsFrom(items); });
    pollList(generation, QStringLiteral("/api/file-transfer-requests/pending"),
             [this](const QJsonArray &items) { m_pendingTransfers = frame::pendingTransfersFrom(items); });
}

QCoro::Task<> FrameViewModel::pollList(quint64 generation, QString path,
                                       std::function<void(const QJsonArray &)> apply)
{
    QPointer<FrameViewModel> self = this;
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return;
    const ApiResponse response = co_await api->apiRequest(path);
    if (!self || generation != m_generation || !response.ok())
        co_return;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isArray())
        co_return;
    apply(document.array());
    Q_EMIT polledChanged();
}

QCoro::Task<> FrameViewModel::readPosture(quint64 generation)
{
    QPointer<FrameViewModel> self = this;
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return;
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/security/posture"));
    if (!self || generation != m_generation || !response.ok())
        co_return;
    const QJsonObject posture = QJsonDocument::fromJson(response.body).object();
    const QJsonValue enforced = posture.value(QStringLiteral("enforcedCount"));
    const QJsonValue total = posture.value(QStringLiteral("totalCount"));
    if (!enforced.isDouble() || !total.isDouble())
        co_return;
    m_postureKnown = true;
    m_enforced = enforced.toInt();
    m_total = total.toInt();
    Q_EMIT postureChanged();
}

QCoro::Task<> FrameViewModel::readDnsStatus(quint64 generation)
{
    QPointer<FrameViewModel> self = this;
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return;
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/korvanedns/status"));
    if (!self || generation != m_generation || !response.ok())
        co_return;
    const bool enabled = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("enabled")).toBool();
    if (enabled == m_dnsEnabled)
        co_return;
    m_dnsEnabled = enabled;
    Q_EMIT dnsFilteringChanged();
    Q_EMIT visibleSectionsChanged();
}

} // namespace korvane
