/*
 * Stores a token on the server with PUT, or removes it with DELETE, at `/github-org-token`
 * appended to the policy path. The call goes through the ActionRunner, which reports progress and
 * the success or failure texts. save and clear check their inputs and start the send coroutine
 * without waiting for it. send then reads the token state from the answered record and emits
 * answered, followed by saved after a store.
 */
#include "console/policies/orgtokenbox.h"

#include "console/policies/webfilterpolicy.h"

#include <QJsonDocument>

namespace korvane::policies {

OrgTokenBox::OrgTokenBox(QObject *parent) : QObject(parent), m_runner(new ActionRunner(this)) {}

void OrgTokenBox::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    m_runner->setApi(api);
    Q_EMIT apiChanged();
}

void OrgTokenBox::setPolicyPath(const QString &path)
{
    if (m_policyPath == path)
        return;
    m_policyPath = path;
    // A new policy path makes the runner's earlier action state stale, so it is reset.
    m_runner->reset();
    Q_EMIT policyPathChanged();
}

bool OrgTokenBox::save(const QString &token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || !m_api || m_policyPath.isEmpty())
        return false;
    // send is started but not awaited, so true means the request began, not that it succeeded.
    send(trimmed, true);
    return true;
}

void OrgTokenBox::clear()
{
    if (m_api && !m_policyPath.isEmpty())
        send(QString(), false);
}

QCoro::Task<> OrgTokenBox::send(QString token, bool set)
{
    // The box can be destroyed while the request is pending, so self is checked after the await
    // before any signal is emitted.
    QPointer<OrgTokenBox> self(this);
    QPointer<ApiClient> api = m_api;
    const QString path = m_policyPath + QStringLiteral("/github-org-token");
    RequestOptions options;
    options.method = set ? QByteArrayLiteral("PUT") : QByteArrayLiteral("DELETE");
    if (set)
        options.body = QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact);
    // Clears this coroutine's own copy of the token once the request body holds it.
    token.clear();
    const ActionRunner::Action action = [api, path, options]() -> QCoro::Task<ApiResponse> {
        if (!api)
            co_return ApiResponse{};
        co_return co_await api->apiRequest(path, options);
    };
    const auto answer = co_await m_runner->run(
        set ? QStringLiteral("saveToken") : QStringLiteral("clearToken"), action,
        set ? QStringLiteral("Token saved.") : QStringLiteral("Token cleared."),
        set ? QStringLiteral("Failed to save the token.") : QStringLiteral("Failed to clear the token."));
    if (!self || !answer || !answer->ok())
        co_return;
    // The answer is the filter record; only its token state is taken from it.
    const auto record = readWebFilter(*answer, QString());
    if (record.ok())
        Q_EMIT answered(record.value->tokenConfigured, record.value->tokenUpdatedUtc);
    else
        Q_EMIT answered(set, set ? QDateTime::currentDateTimeUtc() : QDateTime());
    if (set)
        Q_EMIT saved();
}

} // namespace korvane::policies
