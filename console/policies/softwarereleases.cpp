/*
 * Shows published agent releases to QML and publishes a new one. ReleaseListModel turns each
 * server item into display roles on top of the shared list model. ReleasePublisher checks a QML
 * form with the release rules, posts the body through its ActionRunner, and emits published when
 * the answer is ok.
 */
#include "console/policies/softwarereleases.h"

#include "console/ui/formats.h"

#include <QJsonDocument>

#ifndef KORVANE_RELEASE_HOST
#define KORVANE_RELEASE_HOST "releases.korvaneteam.example"
#endif

namespace korvane::policies {

ReleaseListModel::ReleaseListModel(QObject *parent) : ServerListModel(parent) {}

QHash<int, QByteArray> ReleaseListModel::roleNames() const
{
    QHash<int, QByteArray> roles = ServerListModel::roleNames();
    roles.insert(VersionTextRole, "versionText");
    roles.insert(PublishedTextRole, "publishedText");
    roles.insert(ChannelRole, "channel");
    return roles;
}

QVariant ReleaseListModel::roleData(const QJsonObject &item, int role) const
{
    switch (role) {
    case VersionTextRole:
        return QStringLiteral("v") + item.value(QStringLiteral("version")).toString();
    case PublishedTextRole: {
        QString text = QStringLiteral("Published ") + format::dateTime(item.value(QStringLiteral("publishedUtc")).toString());
        const QString minimum = item.value(QStringLiteral("minimumSupportedVersion")).toString();
        // A blank or missing minimum leaves the suffix off; with minimum "1.2.0" the text reads
        // "Published <date> · min v1.2.0".
        if (!minimum.isEmpty())
            text += QStringLiteral(" · min v") + minimum;
        return text;
    }
    case ChannelRole:
        return item.value(QStringLiteral("channel")).toString();
    default:
        return ServerListModel::roleData(item, role);
    }
}

ReleasePublisher::ReleasePublisher(QObject *parent) : QObject(parent), m_runner(new ActionRunner(this)) {}

void ReleasePublisher::setApi(ApiClient *api)
{
    // Setting the same client again changes nothing and emits no signal. Otherwise the runner is
    // pointed at the same client.
    if (m_api == api)
        return;
    m_api = api;
    m_runner->setApi(api);
    Q_EMIT apiChanged();
}

QString ReleasePublisher::releaseHost()
{
    // An unset, empty or whitespace-only variable falls back to the build-time
    // KORVANE_RELEASE_HOST.
    const QString configured = qEnvironmentVariable("KORVANETEAM_RELEASE_HOST").trimmed();
    return configured.isEmpty() ? QStringLiteral(KORVANE_RELEASE_HOST) : configured;
}

QString ReleasePublisher::downloadPlaceholder() const
{
    return downloadUrlPlaceholder(releaseHost());
}

ReleaseForm ReleasePublisher::formFrom(const QVariantMap &form)
{
    // A key missing from the map becomes an empty string.
    const auto text = [&form](const char *name) { return form.value(QLatin1String(name)).toString(); };
    return {text("version"), text("channel"), text("hash"), text("signature"), text("downloadUrl"),
            text("minimumSupportedVersion"), text("sizeBytes")};
}

bool ReleasePublisher::publish(const QVariantMap &form)
{
    const ReleaseForm release = formFrom(form);
    // Returns true as soon as the request is started, not when the server answers; success is
    // signalled later by published().
    if (!m_api || !releaseFormProblem(release).isEmpty())
        return false;
    send(releaseRequestBody(release));
    return true;
}

QCoro::Task<> ReleasePublisher::send(QJsonObject body)
{
    QPointer<ReleasePublisher> self(this);
    QPointer<ApiClient> api = m_api;
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The action captures the client and the options by value, not this, so it does not depend on
    // the publisher. If the client has been destroyed it yields a default ApiResponse.
    const ActionRunner::Action action = [api, options]() -> QCoro::Task<ApiResponse> {
        if (!api)
            co_return ApiResponse{};
        co_return co_await api->apiRequest(QStringLiteral("/api/software-releases"), options);
    };
    const auto answer = co_await m_runner->run(QStringLiteral("publish"), action, QString(),
                                               QStringLiteral("Failed to publish release."));
    // The publisher may have been destroyed while the call was pending, so self is checked before
    // emitting.
    if (self && answer && answer->ok())
        Q_EMIT published();
}

} // namespace korvane::policies
