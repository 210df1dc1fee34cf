// The frame's reads of estate-wide figures and lists. Failures keep what is shown (the lists) or hide
// it (posture, DNS filtering). An answer that arrives but cannot be read is never taken for an empty list
// or a switched-off module: the lists keep what they had, and the DNS status keeps its error.

#include "console/frame/frameviewmodel.h"
#include "console/frame/navigation.h"
#include "console/net/jsonreader.h"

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
    if (!self || generation != m_generation)
        co_return;
    // Every entry names its workstation, or the answer is not read at all.
    const JsonRead<QJsonArray> list =
        readArray(response, QStringLiteral("Failed to load %1.").arg(path), {}, {QStringLiteral("virtualMachineId")});
    if (!list.ok())
        co_return;
    apply(*list.value);
    Q_EMIT polledChanged();
}

QCoro::Task<> FrameViewModel::readPosture(quint64 generation)
{
    QPointer<FrameViewModel> self = this;
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return;
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/security/posture"));
    if (!self || generation != m_generation)
        co_return;
    const JsonRead<QJsonObject> read = readObject(response, QStringLiteral("Failed to load the security posture."),
                                                  {QStringLiteral("enforcedCount"), QStringLiteral("totalCount")});
    if (!read.ok())
        co_return;
    const QJsonObject &posture = *read.value;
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
    if (!self || generation != m_generation)
        co_return;
    // A refused or failed call counts as "not enabled"; an answer that arrives but does not say whether the
    // module is on is not read as "off": the section stays in the sidebar and shows why it cannot open.
    JsonRead<QJsonObject> read = readObject(response, DnsStatusFallback, {QStringLiteral("enabled")});
    const bool unreadable = response.ok() && (!read.ok() || !read.value->value(QStringLiteral("enabled")).isBool());
    const bool enabled = !unreadable && read.ok() && read.value->value(QStringLiteral("enabled")).toBool();
    const QString error = unreadable ? DnsStatusFallback : QString();
    if (enabled == m_dnsEnabled && error == m_dnsStatusError)
        co_return;
    m_dnsEnabled = enabled;
    m_dnsStatusError = error;
    Q_EMIT dnsFilteringChanged();
    Q_EMIT visibleSectionsChanged();
}

} // namespace korvane
