/*
 * Lists employee accounts loaded by the ServerListModel base and runs the account actions against
 * the server. Each action first sets a busy marker (m_creating or m_busyAction), then a QCoro task
 * sends the request. When the answer comes back, and only if the model still exists, the task
 * clears the marker and reads the JSON. It then either reports an error line or signal, or swaps
 * the returned account into the list. The drawer's account is rebuilt from its list row on each
 * read, so list changes re-emit openAccountChanged. A 403 on the last load, noted in readItems,
 * sets hidden.
 */
#include "console/employees/employeeaccountsmodel.h"

#include "console/employees/employeerules.h"
#include "console/employees/logging.h"
#include "console/employees/temporarypassword.h"
#include "console/ui/formats.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane::employees {

namespace {

// The id is percent-encoded so it stays one path segment, but the tail is appended as is. For
// example, ("a b", "/approve") gives "/api/employee-accounts/a%20b/approve".
QString accountPath(const QString &accountId, const QString &tail = {})
{
    return QStringLiteral("/api/employee-accounts/") + QString::fromLatin1(QUrl::toPercentEncoding(accountId)) + tail;
}

// A value that is missing, null or a number gives an empty string. A string is passed to
// boundedText with the limit, 300 unless another is given.
QString text(const QJsonObject &item, const char *name, int max = 300)
{
    const QJsonValue value = item.value(QLatin1String(name));
    return value.isString() ? boundedText(value.toString(), max) : QString();
}

// The members an account object must have. They are passed to readArray and readObject, and
// hasMembers checks them before a generated-password answer replaces a list entry.
const QStringList AccountMembers = {QStringLiteral("id"), QStringLiteral("status")};

} // namespace

EmployeeAccountsModel::EmployeeAccountsModel(QObject *parent) : ServerListModel(parent)
{
    // hidden is worked out from the status readItems stored on the last load, and the signal fires
    // only when the value flips.
    connect(this, &ServerListModel::errorTextChanged, this, [this] {
        const bool hidden = m_lastStatus == 403;
        if (hidden != m_hidden) {
            m_hidden = hidden;
            Q_EMIT hiddenChanged();
        }
    });
    // The drawer's account follows the list.
    connect(this, &QAbstractItemModel::dataChanged, this, &EmployeeAccountsModel::openAccountChanged);
    // Inserting or removing rows can move or drop the open account, and openAccount looks up its
    // row afresh.
    connect(this, &QAbstractItemModel::rowsInserted, this, &EmployeeAccountsModel::openAccountChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &EmployeeAccountsModel::openAccountChanged);
}

// A new store can change every machine name, so all rows are refreshed for MachineRole only. An
// empty list is skipped because index(count() - 1) would be -1.
void EmployeeAccountsModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), {MachineRole});
}

// readItems is const, so the status is kept in the mutable m_lastStatus for the hidden check.
JsonRead<QJsonArray> EmployeeAccountsModel::readItems(const ApiResponse &response) const
{
    m_lastStatus = response.status;
    return readArray(response, LoadFallback, {}, AccountMembers);
}

// Falls back to "Unknown machine" when there is no store, the id is empty, the store does not know
// the id, or the record has no name.
QString EmployeeAccountsModel::machineName(const QString &virtualMachineId) const
{
    if (m_store && !virtualMachineId.isEmpty()) {
        if (const auto record = m_store->recordById(virtualMachineId); record && !record->vm.isEmpty())
            return record->vm;
    }
    return QStringLiteral("Unknown machine");
}

QVariant EmployeeAccountsModel::roleData(const QJsonObject &item, int role) const
{
    switch (role) {
    case DisplayNameRole:
        return text(item, "displayName", 200);
    case EmailRole:
        return text(item, "email", 254);
    case InitialsRole:
        return accountInitials(item.value(QStringLiteral("displayName")).toString());
    case AvatarRole: {
        // Only pictures that need no fetch: the engine refuses other addresses anyway.
        const QString url = item.value(QStringLiteral("avatarUrl")).toString();
        return url.startsWith(QLatin1String("data:image/")) ? url : QString();
    }
    case StatusRole:
        return item.value(QStringLiteral("status")).toString();
    case StatusLabelRole:
        // The label path caps the raw status at 40 characters before the badge lookup; the tone
        // path passes it uncapped.
        return accountStatusBadge(boundedText(item.value(QStringLiteral("status")).toString(), 40)).label;
    case StatusToneRole:
        return accountStatusBadge(item.value(QStringLiteral("status")).toString()).tone;
    case TempPasswordRole:
        return item.value(QStringLiteral("mustChangePassword")).toBool();
    case MachineRole:
        return machineName(item.value(QStringLiteral("virtualMachineId")).toString());
    case LastSignInRole: {
        const QString last = item.value(QStringLiteral("lastLoginUtc")).toString();
        // A missing or empty lastLoginUtc shows "Never" instead of a formatted date.
        return last.isEmpty() ? QStringLiteral("Never") : format::date(last);
    }
    default:
        return ServerListModel::roleData(item, role);
    }
}

// openAccount copies every role from FirstCustomRole up by these names, so a role added here also
// appears in the drawer map.
QHash<int, QByteArray> EmployeeAccountsModel::roleNames() const
{
    QHash<int, QByteArray> names = ServerListModel::roleNames();
    names.insert({{DisplayNameRole, "displayName"},
                  {EmailRole, "email"},
                  {InitialsRole, "initials"},
                  {AvatarRole, "avatar"},
                  {StatusLabelRole, "statusLabel"},
                  {StatusToneRole, "statusTone"},
                  {TempPasswordRole, "tempPassword"},
                  {MachineRole, "machine"},
                  {LastSignInRole, "lastSignIn"},
                  {StatusRole, "status"}});
    return names;
}

// Opening another account clears the drawer's notice and error, so lines from the previous account
// do not carry over.
void EmployeeAccountsModel::setOpenAccountId(const QString &id)
{
    if (m_openId == id)
        return;
    m_openId = id;
    setDrawerLines({}, {});
    Q_EMIT openAccountChanged();
}

// An empty id, or an id no longer in the list (deleted, or not loaded yet), gives an empty map. id
// and virtualMachineId are added raw because the roles carry only the machine's name.
QVariantMap EmployeeAccountsModel::openAccount() const
{
    const int row = m_openId.isEmpty() ? -1 : rowOf(m_openId);
    if (row < 0)
        return {};
    const QModelIndex at = index(row);
    QVariantMap account;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.key() >= FirstCustomRole)
            account.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    }
    account.insert(QStringLiteral("id"), m_openId);
    account.insert(QStringLiteral("virtualMachineId"),
                   itemAt(row).value(QStringLiteral("virtualMachineId")).toString());
    return account;
}

// Ids are compared through QVariant strings, so a numeric 7 and the string "7" match. An account
// not found is appended at the end, and the whole list is handed to applyItems.
void EmployeeAccountsModel::replaceAccount(const QJsonObject &account)
{
    const QString id = account.value(QStringLiteral("id")).toVariant().toString();
    QJsonArray next;
    bool found = false;
    for (const QJsonObject &item : items()) {
        if (item.value(QStringLiteral("id")).toVariant().toString() == id) {
            next.append(account);
            found = true;
        } else {
            next.append(item);
        }
    }
    if (!found)
        next.append(account);
    applyItems(next);
}

void EmployeeAccountsModel::setBusyAction(const QString &action)
{
    if (m_busyAction == action)
        return;
    m_busyAction = action;
    Q_EMIT busyChanged();
}

void EmployeeAccountsModel::setDrawerLines(const QString &notice, const QString &error)
{
    if (m_drawerNotice == notice && m_drawerError == error)
        return;
    m_drawerNotice = notice;
    m_drawerError = error;
    Q_EMIT drawerLinesChanged();
}

void EmployeeAccountsModel::clearDrawerLines()
{
    setDrawerLines({}, {});
}

void EmployeeAccountsModel::setCreateError(const QString &text)
{
    if (m_createError == text)
        return;
    m_createError = text;
    Q_EMIT createErrorChanged();
}

void EmployeeAccountsModel::clearCreateError()
{
    setCreateError({});
}

// Only one creation runs at a time. Form problems found by creationRequestOf go to createError
// without any request being sent.
void EmployeeAccountsModel::create(const QString &displayName, const QString &email, const QString &virtualMachineId,
                                   const QString &jobTitle, TemporaryPassword *card)
{
    if (m_creating || !api())
        return;
    const CreationRequest request = creationRequestOf(displayName, email, virtualMachineId, jobTitle);
    if (!request.ok()) {
        setCreateError(request.problem);
        return;
    }
    setCreateError({});
    m_creating = true;
    Q_EMIT busyChanged();
    runCreate(request.body, card);
}

// The arguments are taken by value and the card by QPointer so they stay valid across co_await.
// self turns null if the model is destroyed while waiting, and the task then touches nothing. On
// success the list reloads from the server instead of patching in the account.
QCoro::Task<> EmployeeAccountsModel::runCreate(QJsonObject body, QPointer<TemporaryPassword> card)
{
    QPointer<EmployeeAccountsModel> self(this);
    RequestOptions options;
    options.method = "POST";
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QString path = requestPath();
    const ApiResponse answer = co_await api()->apiRequest(path, options);
    if (!self)
        co_return;
    m_creating = false;
    Q_EMIT busyChanged();
    const JsonRead<QJsonObject> read = readObject(answer, CreateFallback, {QStringLiteral("employee"),
                                                                           QStringLiteral("temporaryPassword")});
    if (!read.ok()) {
        setCreateError(read.error.message);
        co_return;
    }
    const QJsonObject employee = read.value->value(QStringLiteral("employee")).toObject();
    if (card)
        card->show(boundedText(employee.value(QStringLiteral("displayName")).toString(), 200),
                   read.value->value(QStringLiteral("temporaryPassword")).toString());
    qCInfo(lcEmployees) << "employee account created:" << employee.value(QStringLiteral("id")).toString();
    Q_EMIT created();
    reload();
}

// Only one drawer action runs at a time. Any action other than the three known ones is ignored, so
// the path tail can only be /approve, /reject or /disable.
void EmployeeAccountsModel::changeStatus(const QString &accountId, const QString &action)
{
    if (!m_busyAction.isEmpty() || !api())
        return;
    if (action != QLatin1String("approve") && action != QLatin1String("reject") && action != QLatin1String("disable"))
        return;
    setBusyAction(action);
    setDrawerLines({}, {});
    runStatus(accountId, action);
}

QCoro::Task<> EmployeeAccountsModel::runStatus(QString accountId, QString action)
{
    QPointer<EmployeeAccountsModel> self(this);
    RequestOptions options;
    options.method = "POST";
    const QString path = accountPath(accountId, QLatin1Char('/') + action);
    const ApiResponse answer = co_await api()->apiRequest(path, options);
    if (!self)
        co_return;
    setBusyAction({});
    // changeStatus lets only the three actions through, so anything that is not approve or reject
    // here is disable.
    const QString fallback = action == QLatin1String("approve")  ? ApproveFallback
                             : action == QLatin1String("reject") ? RejectFallback
                                                                 : DisableFallback;
    const JsonRead<QJsonObject> read = readObject(answer, fallback, AccountMembers);
    if (!read.ok()) {
        Q_EMIT actionFailed(action, read.error.message);
        co_return;
    }
    replaceAccount(*read.value);
    const QString notice = action == QLatin1String("approve")  ? QStringLiteral("Account approved.")
                           : action == QLatin1String("reject") ? QStringLiteral("Registration rejected.")
                                                               : QStringLiteral("Account disabled.");
    // The notice goes to the drawer only if it still shows this account; actionSucceeded is
    // emitted either way.
    if (accountId == m_openId)
        setDrawerLines(notice, {});
    Q_EMIT actionSucceeded(action, notice);
}

void EmployeeAccountsModel::generatePassword(const QString &accountId, TemporaryPassword *card)
{
    if (!m_busyAction.isEmpty() || !api())
        return;
    setBusyAction(QStringLiteral("generate"));
    setDrawerLines({}, {});
    runGenerate(accountId, card);
}

// A failure is shown as the drawer error, not as a signal.
QCoro::Task<> EmployeeAccountsModel::runGenerate(QString accountId, QPointer<TemporaryPassword> card)
{
    QPointer<EmployeeAccountsModel> self(this);
    RequestOptions options;
    options.method = "POST";
    const QString path = accountPath(accountId, QStringLiteral("/generate-password"));
    const ApiResponse answer = co_await api()->apiRequest(path, options);
    if (!self)
        co_return;
    setBusyAction({});
    const JsonRead<QJsonObject> read = readObject(answer, GenerateFallback, {QStringLiteral("employee"),
                                                                             QStringLiteral("temporaryPassword")});
    if (!read.ok()) {
        setDrawerLines({}, read.error.message);
        co_return;
    }
    const QJsonObject employee = read.value->value(QStringLiteral("employee")).toObject();
    // The returned employee replaces its list entry only when it has id and status.
    if (hasMembers(employee, AccountMembers))
        replaceAccount(employee);
    // The password is shown only while the drawer still shows the same account, so it never lands
    // on an account opened in the meantime.
    if (card && accountId == m_openId)
        card->show(boundedText(employee.value(QStringLiteral("displayName")).toString(), 200),
                   read.value->value(QStringLiteral("temporaryPassword")).toString());
}

void EmployeeAccountsModel::sendResetLink(const QString &accountId)
{
    if (!m_busyAction.isEmpty() || !api())
        return;
    setBusyAction(QStringLiteral("reset"));
    setDrawerLines({}, {});
    runReset(accountId);
}

// Like runGenerate, but the answer itself is the account, and success leaves a notice only in an
// open drawer for that account.
QCoro::Task<> EmployeeAccountsModel::runReset(QString accountId)
{
    QPointer<EmployeeAccountsModel> self(this);
    RequestOptions options;
    options.method = "POST";
    const QString path = accountPath(accountId, QStringLiteral("/reset-password"));
    const ApiResponse answer = co_await api()->apiRequest(path, options);
    if (!self)
        co_return;
    setBusyAction({});
    const JsonRead<QJsonObject> read = readObject(answer, ResetFallback, AccountMembers);
    if (!read.ok()) {
        setDrawerLines({}, read.error.message);
        co_return;
    }
    replaceAccount(*read.value);
    if (accountId == m_openId)
        setDrawerLines(QStringLiteral("Reset link emailed to the employee."), {});
}

// Deletion sets no busy marker, so it is not blocked by a running drawer action or by another
// deletion.
void EmployeeAccountsModel::deleteAccount(const QString &accountId)
{
    if (!api())
        return;
    runDelete(accountId);
}

QCoro::Task<> EmployeeAccountsModel::runDelete(QString accountId)
{
    QPointer<EmployeeAccountsModel> self(this);
    RequestOptions options;
    options.method = "DELETE";
    const QString path = accountPath(accountId);
    const ApiResponse answer = co_await api()->apiRequest(path, options);
    if (!self)
        co_return;
    // readObject is used here only to turn the failed answer into a message, with DeleteFallback
    // as the default.
    if (!answer.ok()) {
        Q_EMIT deleteFailed(accountId, readObject(answer, DeleteFallback).error.message);
        co_return;
    }
    // On success the account is removed locally without reloading. If it was open, the drawer is
    // closed, which also clears its lines.
    QJsonArray next;
    for (const QJsonObject &item : items()) {
        if (item.value(QStringLiteral("id")).toVariant().toString() != accountId)
            next.append(item);
    }
    applyItems(next);
    if (m_openId == accountId)
        setOpenAccountId({});
    Q_EMIT deleteSucceeded(accountId);
}

} // namespace korvane::employees
