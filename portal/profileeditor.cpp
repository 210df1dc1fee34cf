/*
 * Backs the employee's own settings (profile fields, photo, password and the three consents), each
 * sent through the session of the linked portal model. Profile, photo and password share one busy
 * text naming the running call, and each of their entry points refuses while it is set, so only
 * one runs at a time. Each consent kind has its own busy flag and error entry in maps, so
 * different kinds can run together. Every answer carrying a profile is handed to
 * PortalViewModel::setProfileObject, so the portal shows it at once. Each coroutine stops without
 * touching state if the editor was destroyed while waiting.
 */
#include "portal/profileeditor.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/avatarimage.h"
#include "portal/portalrules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane::portal {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// 20 × 1024 × 1024 = 20,971,520 bytes, handed to the file dialog as its maxBytes limit.
constexpr qint64 MaxPhotoBytes = 20 * 1024 * 1024;

} // namespace

ProfileEditor::ProfileEditor(QObject *parent) : QObject(parent) {}

void ProfileEditor::setPortal(PortalViewModel *portal)
{
    if (m_portal == portal)
        return;
    m_portal = portal;
    Q_EMIT portalChanged();
}

void ProfileEditor::setContext(WindowContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

// The session is looked up through the portal on every call; it is null whenever no portal is set.
EmployeeSession *ProfileEditor::session() const
{
    return m_portal ? m_portal->session() : nullptr;
}

void ProfileEditor::setBusy(QString busy)
{
    if (m_busy == busy)
        return;
    m_busy = std::move(busy);
    Q_EMIT busyChanged();
}

void ProfileEditor::saveProfile(const QString &name, const QString &jobTitle, const QString &phone)
{
    if (!m_busy.isEmpty() || !session())
        return;
    runSave(rules::profileBody(name, jobTitle, phone));
}

QCoro::Task<> ProfileEditor::runSave(QJsonObject body)
{
    QPointer<ProfileEditor> self(this);
    setBusy(QStringLiteral("profile"));
    // The old error and saved mark are cleared before sending, so the form shows no stale result
    // while the call runs.
    m_profileError.clear();
    m_profileSaved = false;
    Q_EMIT resultChanged();
    const ApiResponse response =
        co_await session()->request(QStringLiteral("PUT"), QStringLiteral("/api/employee/me"), compact(body));
    if (!self)
        co_return;
    setBusy({});
    // As with the portal's own profile reads, the answer must carry an email to count as a
    // profile.
    const auto read = readObject(response, QStringLiteral("Failed to save your profile."), {QStringLiteral("email")});
    if (!read.ok()) {
        m_profileError = read.error.message;
    } else {
        m_profileSaved = true;
        if (m_portal)
            m_portal->setProfileObject(*read.value);
    }
    Q_EMIT resultChanged();
}

void ProfileEditor::profileEdited()
{
    // Emits only when a saved mark is actually cleared.
    if (!m_profileSaved)
        return;
    m_profileSaved = false;
    Q_EMIT resultChanged();
}

void ProfileEditor::resetProfileResult()
{
    m_profileSaved = false;
    m_profileError.clear();
    m_photoError.clear();
    Q_EMIT resultChanged();
}

void ProfileEditor::choosePhoto()
{
    if (!m_busy.isEmpty())
        return;
    // Without a bridge no dialog can open, so only the error text is set and busy is never raised.
    if (!m_context || !m_context->bridge()) {
        m_photoError = QStringLiteral("Photos can be chosen only inside the desktop app.");
        Q_EMIT resultChanged();
        return;
    }
    runChoosePhoto();
}

QCoro::Task<> ProfileEditor::runChoosePhoto()
{
    QPointer<ProfileEditor> self(this);
    setBusy(QStringLiteral("photo"));
    QJsonArray filters;
    filters.append(QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp *.gif)"));
    filters.append(QStringLiteral("All files (*)"));
    QJsonObject args;
    args.insert(QStringLiteral("title"), QStringLiteral("Upload photo"));
    args.insert(QStringLiteral("filters"), filters);
    // The limit is sent as a double because JSON numbers are doubles.
    args.insert(QStringLiteral("maxBytes"), double(MaxPhotoBytes));
    BridgeCall call;
    call.command = QStringLiteral("file_open_dialog");
    call.args = args;
    const BridgeReply reply = co_await m_context->bridge()->invoke(call);
    if (!self)
        co_return;
    // Busy is cleared before usePhoto runs; otherwise usePhoto's own busy check would refuse the
    // bytes just chosen.
    setBusy({});
    if (!reply.ok) {
        m_photoError = reply.error;
        Q_EMIT resultChanged();
        co_return;
    }
    // A null value ends the call with no error text.
    if (reply.value.isNull())
        co_return;
    const auto bytes =
        QByteArray::fromBase64Encoding(reply.value.toObject().value(QStringLiteral("bytes")).toString().toLatin1());
    usePhoto(bytes ? *bytes : QByteArray());
}

void ProfileEditor::usePhoto(const QByteArray &bytes)
{
    if (!m_busy.isEmpty() || !session())
        return;
    const auto prepared = ui::prepareAvatar(bytes);
    // Bytes prepareAvatar rejects produce the not-an-image text, and no request is sent.
    if (!prepared) {
        m_photoError = ui::notAnImageText();
        Q_EMIT resultChanged();
        return;
    }
    runAvatar(*prepared);
}

void ProfileEditor::removePhoto()
{
    if (!m_busy.isEmpty() || !session())
        return;
    // The null value is sent as "avatarUrl": null in the body.
    runAvatar(QJsonValue::Null);
}

QCoro::Task<> ProfileEditor::runAvatar(QJsonValue avatar)
{
    QPointer<ProfileEditor> self(this);
    setBusy(QStringLiteral("photo"));
    m_photoError.clear();
    Q_EMIT resultChanged();
    QJsonObject body;
    body.insert(QStringLiteral("avatarUrl"), avatar);
    const ApiResponse response =
        co_await session()->request(QStringLiteral("PUT"), QStringLiteral("/api/employee/me/avatar"), compact(body));
    if (!self)
        co_return;
    setBusy({});
    const auto read =
        readObject(response, QStringLiteral("Failed to update your profile picture."), {QStringLiteral("email")});
    if (!read.ok())
        m_photoError = read.error.message;
    else if (m_portal)
        m_portal->setProfileObject(*read.value);
    Q_EMIT resultChanged();
}

void ProfileEditor::changePassword(const QString &current, const QString &next, const QString &confirm)
{
    if (!m_busy.isEmpty() || !session())
        return;
    // A mismatch is caught locally without a request, and any earlier success mark is cleared
    // along with it.
    if (next != confirm) {
        m_passwordError = QStringLiteral("The two new passwords do not match.");
        m_passwordChanged = false;
        Q_EMIT resultChanged();
        return;
    }
    runPassword(current, next);
}

QCoro::Task<> ProfileEditor::runPassword(QString current, QString next)
{
    QPointer<ProfileEditor> self(this);
    setBusy(QStringLiteral("password"));
    m_passwordError.clear();
    m_passwordChanged = false;
    Q_EMIT resultChanged();
    QJsonObject body;
    body.insert(QStringLiteral("currentPassword"), current);
    body.insert(QStringLiteral("newPassword"), next);
    const ApiResponse response =
        co_await session()->request(QStringLiteral("POST"), QStringLiteral("/api/employee/change-password"), compact(body));
    if (!self)
        co_return;
    setBusy({});
    static const QString Fallback = QStringLiteral("Failed to change your password.");
    if (!response.ok()) {
        // When response.reached() is false, the fixed text is used without reading any body.
        m_passwordError = response.reached() ? readErrorMessage(response, Fallback) : Fallback;
    } else {
        m_passwordChanged = true;
        // The fields are emptied only on success; resultChanged follows, so the view shows the
        // success mark after clearing them.
        Q_EMIT passwordFieldsCleared();
    }
    Q_EMIT resultChanged();
}

void ProfileEditor::passwordEdited()
{
    if (!m_passwordChanged)
        return;
    m_passwordChanged = false;
    Q_EMIT resultChanged();
}

void ProfileEditor::clearPasswordResult()
{
    m_passwordChanged = false;
    m_passwordError.clear();
    Q_EMIT resultChanged();
}

void ProfileEditor::setConsent(const QString &kind, bool granted)
{
    static const QStringList Kinds = {QStringLiteral("audio"), QStringLiteral("remote-control"),
                                      QStringLiteral("microphone")};
    // Unknown kinds, a kind whose call is still running, or a missing session are ignored. An
    // absent busy entry reads as false.
    if (!Kinds.contains(kind) || m_consentBusy.value(kind).toBool() || !session())
        return;
    runConsent(kind, granted);
}

QCoro::Task<> ProfileEditor::runConsent(QString kind, bool granted)
{
    QPointer<ProfileEditor> self(this);
    m_consentBusy.insert(kind, true);
    m_consentErrors.remove(kind);
    Q_EMIT consentChanged();
    QJsonObject body;
    body.insert(QStringLiteral("granted"), granted);
    const ApiResponse response =
        co_await session()->request(QStringLiteral("PUT"), QStringLiteral("/api/employee/consent/") + kind, compact(body));
    if (!self)
        co_return;
    // The entry is removed rather than set to false, so the map holds only the kinds still
    // running.
    m_consentBusy.remove(kind);
    // For the audio kind this reads "Failed to update your audio consent."
    const QString fallback = QStringLiteral("Failed to update your %1 consent.").arg(kind);
    const auto read = readObject(response, fallback, {QStringLiteral("email")});
    if (!read.ok())
        m_consentErrors.insert(kind, read.error.message);
    else if (m_portal)
        m_portal->setProfileObject(*read.value);
    Q_EMIT consentChanged();
}

} // namespace korvane::portal
