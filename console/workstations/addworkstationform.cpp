/*
 * Holds the add-workstation dialog's fields and walks them through three steps. Each setter goes
 * through setText, which drops that field's error and emits fieldsChanged. advance checks only the
 * current step's fields and replaces the whole error map. On step 3, submit builds the JSON body
 * and starts the send coroutine, which posts it and ends in either the done state with
 * registered() or a request error. While busy or done, advance, back and submit do nothing.
 */
#include "console/workstations/addworkstationform.h"

#include "console/net/jsonreader.h"
#include "console/workstations/enrolmentrules.h"
#include "console/workstations/logging.h"
#include "console/workstations/workstationrecord.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane::workstations {

// The first entries of both choice lists are the defaults, so both lists must be non-empty.
AddWorkstationForm::AddWorkstationForm(QObject *parent)
    : QObject(parent),
      m_department(departmentChoices().first()),
      m_operatingSystem(operatingSystemChoices().first()),
      m_agentVersion(DefaultAgentVersion)
{
}

void AddWorkstationForm::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void AddWorkstationForm::setPresetAddress(const QString &address)
{
    if (address == m_presetAddress)
        return;
    // The preset fills the address field unless something was typed there already.
    if (m_tailscaleAddress.isEmpty() || m_tailscaleAddress == m_presetAddress)
        setTailscaleAddress(address);
    // Stored only after the check above, which compares against the old preset: with preset A
    // shown in the field, a new preset B replaces it, but a typed address stays.
    m_presetAddress = address;
    Q_EMIT presetAddressChanged();
    // stateChanged as well, because presetNote depends on the preset address.
    Q_EMIT stateChanged();
}

void AddWorkstationForm::setText(QString &member, const QString &value, const QString &field)
{
    // An unchanged value emits nothing and keeps the field's existing error.
    if (member == value)
        return;
    member = value;
    // Editing a field drops only its own error at once; errors of other fields remain until the
    // next advance.
    clearError(field);
    Q_EMIT fieldsChanged();
}

void AddWorkstationForm::setEmployeeName(const QString &value) { setText(m_employeeName, value, QStringLiteral("employeeName")); }
void AddWorkstationForm::setEmail(const QString &value) { setText(m_email, value, QStringLiteral("email")); }
void AddWorkstationForm::setDepartment(const QString &value) { setText(m_department, value, QStringLiteral("department")); }
void AddWorkstationForm::setVmName(const QString &value) { setText(m_vmName, value, QStringLiteral("vmName")); }
void AddWorkstationForm::setTailscaleAddress(const QString &value)
{
    setText(m_tailscaleAddress, value, QStringLiteral("tailscaleAddress"));
}
void AddWorkstationForm::setOperatingSystem(const QString &value)
{
    setText(m_operatingSystem, value, QStringLiteral("operatingSystem"));
}
void AddWorkstationForm::setAgentVersion(const QString &value) { setText(m_agentVersion, value, QStringLiteral("agentVersion")); }

int AddWorkstationForm::departmentIndex() const
{
    // Returns -1 when the text is not one of the choices, for example after the department
    // property was written directly.
    return int(departmentChoices().indexOf(m_department));
}

void AddWorkstationForm::setDepartmentIndex(int index)
{
    // An out-of-range index is ignored and leaves the department unchanged.
    if (index >= 0 && index < departmentChoices().size())
        setDepartment(departmentChoices().at(index));
}

int AddWorkstationForm::operatingSystemIndex() const
{
    return int(operatingSystemChoices().indexOf(m_operatingSystem));
}

void AddWorkstationForm::setOperatingSystemIndex(int index)
{
    if (index >= 0 && index < operatingSystemChoices().size())
        setOperatingSystem(operatingSystemChoices().at(index));
}

QStringList AddWorkstationForm::departments() const { return departmentChoices(); }
QStringList AddWorkstationForm::operatingSystems() const { return operatingSystemChoices(); }

void AddWorkstationForm::clearError(const QString &field)
{
    if (m_errors.remove(field) > 0)
        Q_EMIT errorsChanged();
}

QString AddWorkstationForm::presetNote() const
{
    // Hidden once the registration has succeeded.
    if (m_presetAddress.isEmpty() || m_done)
        return {};
    return QStringLiteral("Registering the computer at %1 as a new VM. After it is added, generate an "
                          "enrollment token for it and re-run the installer on that computer.")
        .arg(m_presetAddress);
}

QString AddWorkstationForm::initials() const
{
    // The upper-cased first letters of the name's words, at most two.
    const QStringList words = m_employeeName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Rejoining the split words turns runs of spaces into single spaces before the initials are
    // taken.
    return initialsOf(words.join(QLatin1Char(' ')));
}

QString AddWorkstationForm::vmNamePlaceholder() const
{
    return QStringLiteral("%1-WorkStation-XX").arg(m_department);
}

bool AddWorkstationForm::advance()
{
    // Step 3 is the review; moving further only happens through submit.
    if (m_busy || m_done || m_step >= 3)
        return false;
    QVariantMap errors;
    auto check = [&errors](const QString &field, const QString &error) {
        if (!error.isEmpty())
            errors.insert(field, error);
    };
    // Only steps 1 and 2 reach this point, so the else branch checks the workstation fields; the
    // new map replaces the old one, dropping the other step's errors.
    if (m_step == 1) {
        check(QStringLiteral("employeeName"), workstations::employeeNameError(m_employeeName));
        check(QStringLiteral("email"), workstations::workEmailError(m_email));
    } else {
        check(QStringLiteral("vmName"), workstations::vmNameError(m_vmName));
        check(QStringLiteral("tailscaleAddress"), workstations::tailscaleAddressError(m_tailscaleAddress));
    }
    if (errors != m_errors) {
        m_errors = errors;
        Q_EMIT errorsChanged();
    }
    if (!errors.isEmpty())
        return false;
    ++m_step;
    Q_EMIT stepChanged();
    return true;
}

void AddWorkstationForm::back()
{
    if (m_busy || m_done || m_step <= 1)
        return;
    --m_step;
    // Leaving the review clears the message left by a failed submit.
    if (!m_requestError.isEmpty()) {
        m_requestError.clear();
        Q_EMIT stateChanged();
    }
    Q_EMIT stepChanged();
}

QJsonObject AddWorkstationForm::registration() const
{
    // Text fields are trimmed; department and operating system come from the fixed lists and are
    // sent as they are; the e-mail is left out and displays is always an empty array.
    return {
        {QStringLiteral("name"), m_vmName.trimmed()},
        {QStringLiteral("employeeName"), m_employeeName.trimmed()},
        {QStringLiteral("department"), m_department},
        {QStringLiteral("operatingSystem"), m_operatingSystem},
        {QStringLiteral("tailscaleAddress"), m_tailscaleAddress.trimmed()},
        {QStringLiteral("agentVersion"), m_agentVersion.trimmed()},
        {QStringLiteral("displays"), QJsonArray()},
    };
}

void AddWorkstationForm::submit()
{
    // Without an API client the call is silently ignored.
    if (m_busy || m_done || m_step != 3 || !m_api)
        return;
    // Set before the request, so repeated clicks return early until the reply arrives.
    m_busy = true;
    m_requestError.clear();
    Q_EMIT stateChanged();
    // The returned task is not awaited; the coroutine runs up to its first co_await and submit
    // returns.
    send(registration());
}

QCoro::Task<> AddWorkstationForm::send(QJsonObject body)
{
    // The form can be destroyed while the request is pending; the guard below then returns without
    // touching members.
    QPointer<AddWorkstationForm> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QString path = QStringLiteral("/api/vms");
    // m_api is not null here, because submit, the only caller, checks it first.
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self)
        co_return;
    // Cleared on both outcomes, so after a failure the form stays on step 3 and can be submitted
    // again.
    m_busy = false;
    if (response.ok()) {
        m_done = true;
        qCInfo(lcWorkstations) << "registered a workstation";
        Q_EMIT stateChanged();
        Q_EMIT registered();
        co_return;
    }
    // The error message is read from the response, with Fallback passed as the default text.
    m_requestError = readObject(response, Fallback).error.message;
    Q_EMIT stateChanged();
}

} // namespace korvane::workstations
