/*
 * Holds one workstation's uninstall password for a QML block. load() reads it once with a request
 * to the VM's uninstall-password path, and save() and clear() send a PUT carrying a trimmed string
 * or null. Every result goes into fields the block reads through stateChanged. A generation
 * counter, raised by forget(), ties each coroutine to the api and vmId it started under, so an
 * answer that comes back after setVmId, sign-out or forget is dropped. Editing can start only once
 * a read has finished, and a running save blocks cancel and clear.
 */
#include "console/workstations/uninstallpasswordmodel.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/secretclipboard.h"
#include "console/workstations/enrolmentrules.h"
#include "console/workstations/logging.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane::workstations {

UninstallPasswordModel::UninstallPasswordModel(QObject *parent) : QObject(parent) {}

UninstallPasswordModel::~UninstallPasswordModel() = default;

void UninstallPasswordModel::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    // The watch on the previous client is cut first, so that client's token changes can no longer
    // wipe this model.
    QObject::disconnect(m_signOutWatch);
    m_api = api;
    if (api) {
        m_signOutWatch = connect(api, &ApiClient::accessTokenChanged, this, [this] {
            // An access token that goes empty counts as sign-out, and the password and read state
            // are dropped.
            if (m_api && !m_api->accessToken())
                forget();
        });
    }
    Q_EMIT apiChanged();
}

void UninstallPasswordModel::setVmId(const QString &vmId)
{
    if (vmId == m_vmId)
        return;
    // forget runs before the new id is stored, which raises the generation: a read or write still
    // pending for the old id is ignored when it returns, and the old password never shows under
    // the new id.
    forget();
    m_vmId = vmId;
    Q_EMIT vmIdChanged();
}

QString UninstallPasswordModel::path() const
{
    // The id is percent-encoded so it stays one path segment; for example "vm 1/a" becomes
    // "vm%201%2Fa".
    return QStringLiteral("/api/vms/%1/uninstall-password")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_vmId)));
}

QString UninstallPasswordModel::shownText() const
{
    if (!m_password)
        return {};
    // Masking happens only when the text is read, so toggleReveal just flips a flag and the stored
    // value never changes.
    return m_revealed ? *m_password : maskedPassword(*m_password);
}

void UninstallPasswordModel::load()
{
    // m_loadStarted makes this one-shot per generation. Only forget() clears it (directly, through
    // setVmId or at sign-out), so calling load again after a failed read does nothing.
    if (m_loadStarted || !m_api || m_vmId.isEmpty())
        return;
    m_loadStarted = true;
    read(path(), m_generation);
}

QCoro::Task<> UninstallPasswordModel::read(QString path, quint64 generation)
{
    // The QPointer tells whether the model was destroyed during the await; members are touched
    // only after it is checked.
    QPointer<UninstallPasswordModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || generation != m_generation)
        co_return;
    // loaded is set on failure too, so startEditing works even when the read failed.
    m_loaded = true;
    const auto answer = readObject(response, LoadFailed);
    const QJsonValue value =
        answer.ok() ? answer.value->value(QStringLiteral("uninstallPassword")) : QJsonValue(QJsonValue::Undefined);
    // There are three outcomes. A non-empty string means a password is set. A successful answer
    // with null or "" means none is set. Anything else is a load error: a failed request, a
    // missing key (Undefined) or another type such as a number.
    if (value.isString() && !value.toString().isEmpty()) {
        m_password = value.toString();
    } else if (answer.ok() && (value.isNull() || value.isString())) {
        m_password.reset();
    } else {
        // Whether a password is set is not known: say so, never "Not set". Not retried.
        m_password.reset();
        m_loadError = LoadFailed;
        qCInfo(lcWorkstations) << "uninstall password of" << m_vmId << "could not be read, status" << response.status;
    }
    Q_EMIT stateChanged();
}

void UninstallPasswordModel::toggleReveal()
{
    m_revealed = !m_revealed;
    Q_EMIT stateChanged();
}

void UninstallPasswordModel::startEditing()
{
    // Editing needs a finished read, so editorText starts from a known value.
    if (m_editing || !m_loaded)
        return;
    m_editing = true;
    m_error.clear();
    Q_EMIT stateChanged();
}

void UninstallPasswordModel::cancelEditing()
{
    if (!m_editing || m_saving)
        return;
    m_editing = false;
    m_error.clear();
    Q_EMIT stateChanged();
}

bool UninstallPasswordModel::canSave(const QString &text) const
{
    // canSaveUninstallPassword judges the text; this adds the rule that no save is in flight.
    return !m_saving && canSaveUninstallPassword(text);
}

void UninstallPasswordModel::save(const QString &text)
{
    // canSave refuses while saving, so two PUTs never overlap.
    if (!m_editing || !m_api || !canSave(text))
        return;
    m_saving = true;
    m_error.clear();
    Q_EMIT stateChanged();
    write(path(), text.trimmed(), m_generation);
}

void UninstallPasswordModel::clear()
{
    // Clearing needs a password to remove; with none set it does nothing.
    if (!m_editing || !m_api || m_saving || !m_password)
        return;
    m_saving = true;
    m_error.clear();
    Q_EMIT stateChanged();
    write(path(), std::nullopt, m_generation);
}

QCoro::Task<> UninstallPasswordModel::write(QString path, std::optional<QString> password, quint64 generation)
{
    QPointer<UninstallPasswordModel> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    // The body is {"password":"<text>"} when saving and {"password":null} when clearing.
    const QJsonObject body{{QStringLiteral("password"), password ? QJsonValue(*password) : QJsonValue(QJsonValue::Null)}};
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    // forget during a save resets m_saving itself, so a stale coroutine must leave the state
    // alone.
    if (!self || generation != m_generation)
        co_return;
    m_saving = false;
    if (response.ok()) {
        // The sent value is adopted without a fresh read: the trimmed text, or nullopt after a
        // clear.
        m_password = password;
        // A successful write makes the stored state known, so an earlier load error no longer
        // applies.
        m_loadError.clear();
        // The editor closes only on success; after a failure it stays open with m_error set.
        m_editing = false;
        qCInfo(lcWorkstations) << "uninstall password of" << m_vmId << (password ? "set" : "cleared");
    } else {
        // The server's message, else the interface's text; nothing the user typed goes into it.
        m_error = response.reached() ? boundedText(readErrorMessage(response, SaveFallback)) : SaveUnreached;
    }
    Q_EMIT stateChanged();
}

void UninstallPasswordModel::copy() const
{
    // With no password set, nothing is copied.
    if (m_password)
        copySecret(*m_password);
}

void UninstallPasswordModel::forget()
{
    // The generation is raised first so pending coroutines are discarded. Everything else except
    // api, vmId and the counter goes back to its starting value.
    ++m_generation;
    m_password.reset();
    m_revealed = false;
    m_editing = false;
    m_saving = false;
    m_loaded = false;
    m_loadStarted = false;
    m_loadError.clear();
    m_error.clear();
    Q_EMIT stateChanged();
}

} // namespace korvane::workstations
