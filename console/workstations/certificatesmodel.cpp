/*
 * A list model of one workstation's device certificates, built on ServerListModel: the base loads
 * requestPath, parses the reply with readItems and asks roleData for the badge, thumbprint and
 * date roles. issue, revoke and downloadPfx each set busyKey through setAction, run one coroutine
 * tagged with m_actionGeneration, and clear busyKey when done; each returns early while busyKey is
 * set, so one action runs at a time. A successful issue holds the PKCS#12 bytes and password until
 * forget(). forget() runs on a client change, when the access token empties, and on a workstation
 * switch.
 */
#include "console/workstations/certificatesmodel.h"

#include "console/net/streamedsaver.h"
#include "console/ui/formats.h"
#include "console/ui/secretclipboard.h"
#include "console/workstations/enrolmentrules.h"
#include "console/workstations/logging.h"

#include <QJsonArray>
#include <QUrl>

namespace korvane::workstations {

namespace {
QString text(const QJsonObject &item, const char *name)
{
    // Missing or non-string values give an empty string.
    return item.value(QLatin1String(name)).toString();
}
} // namespace

CertificatesModel::CertificatesModel(QObject *parent) : ServerListModel(parent)
{
    // On every client change the old watch is cut and the shown-once box dropped before the new
    // client is watched.
    connect(this, &ServerListModel::apiChanged, this, [this] {
        QObject::disconnect(m_signOutWatch);
        forget();
        if (ApiClient *client = api()) {
            m_signOutWatch = connect(client, &ApiClient::accessTokenChanged, this, [this] {
                // Only an empty access token counts as sign-out; a refreshed token keeps the box.
                if (api() && !api()->accessToken())
                    forget();
            });
        }
    });
}

CertificatesModel::~CertificatesModel()
{
    // Zeroes the certificate bytes before the buffer is released.
    m_pfx.fill('\0');
}

void CertificatesModel::setVmId(const QString &vmId)
{
    if (vmId == m_vmId)
        return;
    // The shown-once box and the loaded rows belong to the old VM, so they go before the id
    // changes.
    forget();
    invalidate();
    clearItems();
    m_vmId = vmId;
    Q_EMIT vmIdChanged();
    // suggestedFileName notifies through vmCodeChanged and falls back to the id, so an id change
    // must emit it as well.
    Q_EMIT vmCodeChanged();
}

void CertificatesModel::setVmCode(const QString &vmCode)
{
    if (vmCode == m_vmCode)
        return;
    m_vmCode = vmCode;
    Q_EMIT vmCodeChanged();
}

void CertificatesModel::setContext(WindowContext *context)
{
    if (context == m_context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

QString CertificatesModel::suggestedFileName() const
{
    // E.g. code "WS-12" gives "WS-12-agent-cert.pfx"; with no code the VM id names the file.
    return QStringLiteral("%1-agent-cert.pfx").arg(m_vmCode.isEmpty() ? m_vmId : m_vmCode);
}

QString CertificatesModel::encodedId() const
{
    // Percent-encoding keeps '/' and other reserved characters in the id from changing the request
    // path.
    return QString::fromLatin1(QUrl::toPercentEncoding(m_vmId));
}

QString CertificatesModel::requestPath() const
{
    return QStringLiteral("/api/vms/%1/certificates").arg(encodedId());
}

JsonRead<QJsonArray> CertificatesModel::readItems(const ApiResponse &response) const
{
    // The expiry may be missing: such a certificate is judged by its status alone.
    return readArray(response, LoadFallback, {},
                     {QStringLiteral("id"), QStringLiteral("thumbprint"), QStringLiteral("status")});
}

QHash<int, QByteArray> CertificatesModel::roleNames() const
{
    QHash<int, QByteArray> names = ServerListModel::roleNames();
    // Added on top of the base roles; these are the names QML delegates bind to.
    names.insert({
        {ShortThumbprintRole, "shortThumbprint"},
        {BadgeRole, "badge"},
        {BadgeToneRole, "badgeTone"},
        {CanRevokeRole, "canRevoke"},
        {DatesRole, "dates"},
    });
    return names;
}

QVariant CertificatesModel::roleData(const QJsonObject &item, int role) const
{
    switch (role) {
    case ShortThumbprintRole:
        return shortThumbprint(text(item, "thumbprint"));
    case BadgeRole:
    case BadgeToneRole:
    case CanRevokeRole: {
        // The clock is read on each call, so a row can show Expired on its next read without a
        // reload; setClock's function replaces the system clock when set.
        const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
        // Three roles share one judgement; e.g. status "Active" with an expiry in the past gives
        // Expired, "danger" and no revoke.
        const CertificateBadge badge = certificateBadge(text(item, "status"), text(item, "expiresUtc"), now);
        if (role == BadgeRole)
            return badge.label;
        if (role == BadgeToneRole)
            return badge.tone;
        return badge.canRevoke;
    }
    case DatesRole:
        return QStringLiteral("Issued %1 · Expires %2")
            .arg(format::date(text(item, "issuedUtc")), format::date(text(item, "expiresUtc")));
    default:
        return {};
    }
}

void CertificatesModel::setAction(const QString &busyKey, const QString &error)
{
    // busyKey, actionError and savedPath all notify through actionChanged, so callers change
    // m_savedPath before calling this.
    m_busyKey = busyKey;
    m_actionError = error;
    Q_EMIT actionChanged();
}

void CertificatesModel::issue()
{
    if (!m_busyKey.isEmpty() || !api() || m_vmId.isEmpty())
        return;
    // Cleared before setAction, so the signal it emits already carries the empty path.
    m_savedPath.clear();
    setAction(QStringLiteral("issue"), {});
    // Same collection path as the list; a POST to it issues a new certificate.
    issueTask(QStringLiteral("/api/vms/%1/certificates").arg(encodedId()), ++m_actionGeneration);
}

QCoro::Task<> CertificatesModel::issueTask(QString path, quint64 generation)
{
    QPointer<CertificatesModel> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const ApiResponse response = co_await api()->apiRequest(path, options);
    // Dropped if the model was destroyed during the await or if another action has since taken a
    // newer generation.
    if (!self || generation != m_actionGeneration)
        co_return;
    const auto read = readObject(response, IssueFallback, {QStringLiteral("pfxBase64"), QStringLiteral("exportPassword")});
    if (!read.ok()) {
        setAction({}, read.error.message);
        co_return;
    }
    const QJsonValue pfxValue = read.value->value(QStringLiteral("pfxBase64"));
    const QJsonValue passwordValue = read.value->value(QStringLiteral("exportPassword"));
    // AbortOnBase64DecodingErrors makes invalid characters fail the decode instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(pfxValue.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Non-string fields, undecodable base64 and empty bytes all end in IssueFallback rather than a
    // box with nothing to save.
    if (!pfxValue.isString() || !passwordValue.isString() || !decoded || decoded.decoded.isEmpty()) {
        setAction({}, IssueFallback);
        co_return;
    }
    m_pfx = decoded.decoded;
    m_exportPassword = passwordValue.toString();
    qCInfo(lcWorkstations) << "device certificate issued for" << m_vmId;
    // Emitted before busyKey clears, so hasIssued is already true when the UI leaves its busy
    // state.
    Q_EMIT issuedChanged();
    setAction({}, {});
    // Reloads so the new certificate appears in the list.
    reload();
}

void CertificatesModel::revoke(const QString &certificateId)
{
    if (!m_busyKey.isEmpty() || !api() || certificateId.isEmpty())
        return;
    // The key carries the id so the UI can mark that row busy, e.g. "revoke:42".
    setAction(QStringLiteral("revoke:") + certificateId, {});
    revokeTask(QStringLiteral("/api/vms/certificates/%1/revoke")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(certificateId))),
               ++m_actionGeneration);
}

QCoro::Task<> CertificatesModel::revokeTask(QString path, quint64 generation)
{
    QPointer<CertificatesModel> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const ApiResponse response = co_await api()->apiRequest(path, options);
    if (!self || generation != m_actionGeneration)
        co_return;
    if (!response.ok()) {
        // readObject serves here only to pull an error message out of the failed response, with
        // RevokeFallback as the default.
        setAction({}, readObject(response, RevokeFallback).error.message);
        co_return;
    }
    setAction({}, {});
    reload();
}

void CertificatesModel::downloadPfx()
{
    // Nothing to save unless an issued box is held.
    if (!m_busyKey.isEmpty() || m_pfx.isEmpty())
        return;
    m_savedPath.clear();
    setAction(QStringLiteral("download"), {});
    downloadTask(++m_actionGeneration);
}

QCoro::Task<> CertificatesModel::downloadTask(quint64 generation)
{
    QPointer<CertificatesModel> self(this);
    Bridge *bridge = m_context ? m_context->bridge() : nullptr;
    // Without a bridge the action ends at once with an error, and busyKey is cleared.
    if (!bridge) {
        setAction({}, QStringLiteral("Saving a file needs the desktop app."));
        co_return;
    }
    BridgeCall call;
    call.command = QStringLiteral("file_save_dialog");
    call.args = {{QStringLiteral("title"), QStringLiteral("Save device certificate")},
                 {QStringLiteral("suggestedName"), suggestedFileName()},
                 {QStringLiteral("filters"), QJsonArray{QStringLiteral("PKCS#12 files (*.pfx *.p12)")}}};
    // While the dialog is open, forget() may drop the box, which the checks below allow for.
    const BridgeReply chosen = co_await bridge->invoke(std::move(call));
    if (!self || generation != m_actionGeneration)
        co_return;
    const QString path = chosen.value.toObject().value(QLatin1String("path")).toString();
    if (!chosen.ok) {
        // The bridge's own error text is preferred when it gives one.
        setAction({}, chosen.error.isEmpty() ? SaveFallback : chosen.error);
        co_return;
    }
    if (path.isEmpty() || m_pfx.isEmpty()) { // cancelled, or the box was dropped meanwhile
        setAction({}, {});
        co_return;
    }
    // Small enough to write in one go; the saver makes the file appear only when it is whole.
    StreamedSaver saver;
    QString error;
    // The || chain stops at the first failing step, and that step's message is left in error.
    if (!saver.open(path, &error) || !saver.write(m_pfx, &error) || !saver.commit(&error)) {
        // Cancelled on any failure, so no partial file is left at the chosen path.
        saver.cancel();
        setAction({}, error.isEmpty() ? SaveFallback : error);
        co_return;
    }
    // Set before setAction, so the actionChanged it emits carries the saved path.
    m_savedPath = path;
    setAction({}, {});
}

void CertificatesModel::copyPassword() const
{
    // The password reaches only the secret clipboard; no property exposes it.
    if (!m_exportPassword.isEmpty())
        copySecret(m_exportPassword);
}

void CertificatesModel::forget()
{
    // issuedChanged fires only when a box was actually held.
    const bool had = !m_pfx.isEmpty();
    // Zero-filled before clear(), so the bytes are overwritten and not just released.
    m_pfx.fill('\0');
    m_pfx.clear();
    m_exportPassword.clear();
    if (had)
        Q_EMIT issuedChanged();
}

} // namespace korvane::workstations
