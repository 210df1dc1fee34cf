/*
 * Keeps one workstation's enrolment token for the setup block. generate() posts a request, and the
 * request coroutine stores the token and its expiry; the display getters derive their texts from
 * that state. The token is wiped and m_generation bumped when the client changes, when the
 * workstation id changes, when the client's access token empties, or when forget() is called. Each
 * answer carries the generation it was started with and is ignored once that number has moved on,
 * so a superseded answer never brings a token back. Most properties share stateChanged, so one
 * emit refreshes them all together.
 */
#include "console/workstations/agentsetupmodel.h"

#include "console/net/jsonreader.h"
#include "console/ui/formats.h"
#include "console/ui/secretclipboard.h"
#include "console/workstations/logging.h"

#include <QUrl>

namespace korvane::workstations {

AgentSetupModel::AgentSetupModel(QObject *parent) : QObject(parent) {}

AgentSetupModel::~AgentSetupModel()
{
    // Overwrites the token's characters before the object goes, so the secret's text is not left
    // as it was in released memory.
    m_token.fill(QLatin1Char('\0'));
}

void AgentSetupModel::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    // The old client's watch is cut first, so a sign-out on a replaced client can no longer clear
    // this model.
    QObject::disconnect(m_signOutWatch);
    // Runs before the switch: a token issued through the old client, and any answer still coming
    // from it, are dropped.
    forget();
    m_api = api;
    if (api) {
        // Sign-out empties the access token: the secret goes with the session.
        m_signOutWatch = connect(api, &ApiClient::accessTokenChanged, this, [this] {
            // Only an empty access token counts as sign-out; a refreshed, non-empty token keeps
            // the shown secret.
            if (m_api && !m_api->accessToken())
                forget();
        });
    }
    Q_EMIT apiChanged();
}

void AgentSetupModel::setVmId(const QString &vmId)
{
    if (vmId == m_vmId)
        return;
    // A token belongs to one VM, so switching ids discards it along with any pending answer.
    forget();
    m_vmId = vmId;
    Q_EMIT vmIdChanged();
}

void AgentSetupModel::setEnrollmentState(const QString &state)
{
    if (state == m_enrollmentState)
        return;
    m_enrollmentState = state;
    Q_EMIT stateChanged();
}

QString AgentSetupModel::generatedText() const
{
    if (m_token.isEmpty())
        return {};
    QString text = QStringLiteral("Enrollment token generated");
    // The expiry suffix appears only when the server time parses; a missing or unparseable
    // expiresUtc leaves the bare sentence.
    if (!m_expiresUtc.isEmpty() && format::parseServerTime(m_expiresUtc).isValid())
        text += QStringLiteral(" — expires ") + format::time(m_expiresUtc);
    return text;
}

QString AgentSetupModel::enrolledNote() const
{
    // Shown only while no token is shown and the state is exactly "Enrolled"; an empty or other
    // state gives an empty string.
    if (!m_token.isEmpty() || m_enrollmentState != QLatin1String("Enrolled"))
        return {};
    return QStringLiteral("This VM already has an agent installed. Generating a token does not disturb it — "
                          "its key is only replaced when a machine actually redeems the token during setup.");
}

QString AgentSetupModel::apiAddress() const
{
    if (!m_api)
        return {};
    return m_api->server().baseUrl().toString(QUrl::StripTrailingSlash);
}

void AgentSetupModel::generate()
{
    // Returns while a request is pending, so repeated clicks start a single request; it also
    // returns without a client or a VM id.
    if (m_busy || !m_api || m_vmId.isEmpty())
        return;
    m_busy = true;
    m_error.clear();
    Q_EMIT stateChanged();
    // The id is percent-encoded so reserved characters cannot change the path, e.g. "a/b" becomes
    // "a%2Fb"; the pre-incremented generation tags this request.
    request(QStringLiteral("/api/vms/%1/enrollment-tokens").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_vmId))),
            ++m_generation);
}

QCoro::Task<> AgentSetupModel::request(QString path, quint64 generation)
{
    QPointer<AgentSetupModel> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    // self turns null if the model was destroyed during the await. The generation check drops
    // answers that forget() or a newer generate() superseded, and in that case m_busy stays as
    // those calls left it.
    if (!self || generation != m_generation)
        co_return;
    m_busy = false;
    const auto read = readObject(response, Fallback, {QStringLiteral("token")});
    const QString token = read.ok() ? read.value->value(QStringLiteral("token")).toString() : QString();
    // A readable object whose token is missing or empty still fails, with Fallback; a read failure
    // shows the reader's own message.
    if (!read.ok() || token.isEmpty()) {
        m_error = read.ok() ? Fallback : read.error.message;
        // Only the VM id and HTTP status are logged, never the response body, so the token stays
        // out of the log.
        qCInfo(lcWorkstations) << "enrollment token for" << m_vmId << "failed with status" << response.status;
        Q_EMIT stateChanged();
        co_return;
    }
    // Generating again replaces the shown token.
    m_token = token;
    m_expiresUtc = read.value->value(QStringLiteral("expiresUtc")).toString();
    qCInfo(lcWorkstations) << "enrollment token generated for" << m_vmId;
    Q_EMIT stateChanged();
}

void AgentSetupModel::copyToken() const
{
    if (!m_token.isEmpty())
        copySecret(m_token);
}

void AgentSetupModel::forget()
{
    ++m_generation; // an answer on its way is dropped too
    // stateChanged fires only when a token was shown or a request was pending, so forget() on an
    // idle model stays silent.
    const bool had = !m_token.isEmpty() || m_busy;
    // Zero-filled before clear(), because clear() alone would only drop the string's reference to
    // the characters.
    m_token.fill(QLatin1Char('\0'));
    m_token.clear();
    m_expiresUtc.clear();
    m_busy = false;
    if (had)
        Q_EMIT stateChanged();
}

} // namespace korvane::workstations
