/*
 * Presents operational settings as a QML list model for either the global scope or one
 * workstation. Server entries for known settings are kept in m_entries, grouped together. User
 * edits are held apart in m_edits and shown in place of the server value. A load is a GET. A save
 * PUTs only the changed, editable values, and clearing an override DELETEs one key. Every
 * successful answer replaces the entries and drops the edits. reload bumps m_generation, and each
 * async request carries the generation it started with, so answers belonging to an earlier scope
 * or API are ignored.
 */
#include "console/policies/operationalsettingsmodel.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane::policies {

namespace {
std::optional<SettingEntry> entryFrom(const QJsonObject &o)
{
    // Only key and value are required to be strings. The other members fall back to an empty
    // string or false when they are missing or of the wrong type.
    if (!o.value(QStringLiteral("key")).isString() || !o.value(QStringLiteral("value")).isString())
        return std::nullopt;
    SettingEntry e;
    e.key = o.value(QStringLiteral("key")).toString();
    e.value = o.value(QStringLiteral("value")).toString();
    e.group = o.value(QStringLiteral("group")).toString();
    e.overrideOnly = o.value(QStringLiteral("overrideOnly")).toBool();
    e.overridable = o.value(QStringLiteral("overridable")).toBool();
    e.source = o.value(QStringLiteral("source")).toString();
    // When globalValue is absent or not a string, the optional stays empty and the inherit text
    // reads "default".
    if (o.value(QStringLiteral("globalValue")).isString())
        e.globalValue = o.value(QStringLiteral("globalValue")).toString();
    return e;
}

// Known keys only, grouped, the groups in the order of their first entry.
QList<SettingEntry> grouped(const QList<SettingEntry> &entries)
{
    // Groups are collected in the order they are first seen. Entries A1, B1, A2 give groups A, B
    // and output A1, A2, B1, and the order within each group is kept.
    QStringList groups;
    for (const SettingEntry &e : entries) {
        if (!groups.contains(e.group))
            groups << e.group;
    }
    QList<SettingEntry> out;
    for (const QString &group : std::as_const(groups)) {
        for (const SettingEntry &e : entries) {
            if (e.group == group)
                out << e;
        }
    }
    return out;
}
} // namespace

OperationalSettingsModel::OperationalSettingsModel(QObject *parent) : QAbstractListModel(parent)
{
    // A single-shot timer. Its timeout emits stateChanged, so state that depends on the timer,
    // such as the "Saved" label, is read again when it fires.
    m_savedMark.setSingleShot(true);
    m_savedMark.setInterval(SavedMarkMs);
    connect(&m_savedMark, &QTimer::timeout, this, &OperationalSettingsModel::stateChanged);
}

void OperationalSettingsModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // Before componentComplete, setters only store their value, so the initial properties cause
    // one reload from componentComplete instead of one per setter.
    if (m_complete)
        reload();
}

void OperationalSettingsModel::setWorkstationId(const QString &id)
{
    if (m_workstationId == id)
        return;
    m_workstationId = id;
    Q_EMIT workstationIdChanged();
    if (m_complete)
        reload();
}

void OperationalSettingsModel::setSuperAdministrator(bool on)
{
    if (m_super == on)
        return;
    m_super = on;
    // Changing the super-administrator flag can change which rows are editable but not their
    // values, so only EditableRole is refreshed.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {EditableRole});
    Q_EMIT stateChanged();
}

void OperationalSettingsModel::componentComplete()
{
    m_complete = true;
    reload();
}

QString OperationalSettingsModel::vmPath() const
{
    return QStringLiteral("/api/settings/vm/") + QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId));
}

bool OperationalSettingsModel::editable(const SettingEntry &e) const
{
    return settingEditable(m_super, m_workstationId.isEmpty(), e.overrideOnly, e.overridable);
}

QMap<QString, QString> OperationalSettingsModel::changes() const
{
    QMap<QString, QString> changed;
    for (const SettingEntry &e : m_entries) {
        const auto it = m_edits.constFind(e.key);
        // A change is an edit that differs from the server value and whose row is still editable.
        // Typing a value back to its original therefore sends nothing.
        if (it != m_edits.cend() && editable(e) && *it != e.value)
            changed.insert(e.key, *it);
    }
    return changed;
}

bool OperationalSettingsModel::hasInvalid() const
{
    const QMap<QString, QString> changed = changes();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const KnownSetting *known = knownSetting(it.key());
        // A known setting with a non-empty problem text counts as invalid.
        if (known && !settingValueProblem(known->input, known->choices, it.value()).isEmpty())
            return true;
    }
    return false;
}

int OperationalSettingsModel::overrideCount() const
{
    // Rows whose source is "Vm" are this workstation's overrides; every other source is inherited.
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const SettingEntry &e) { return e.source == QStringLiteral("Vm"); }));
}

QString OperationalSettingsModel::saveLabel() const
{
    if (m_saving)
        return QStringLiteral("Saving…");
    if (justSaved())
        return QStringLiteral("Saved");
    // A workstation without any overrides yet gets the "Create override" label.
    if (!m_workstationId.isEmpty() && overrideCount() == 0)
        return QStringLiteral("Create override");
    return QStringLiteral("Save changes");
}

int OperationalSettingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant OperationalSettingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SettingEntry &e = m_entries.at(index.row());
    const KnownSetting *known = knownSetting(e.key);
    // A pending edit shadows the server value for display and validation.
    const QString value = m_edits.value(e.key, e.value);
    switch (role) {
    case KeyRole:
        return e.key;
    case LabelRole:
        return known ? known->label : e.key;
    case GroupRole:
        return e.group;
    case GroupStartRole:
        // Entries are stored grouped, so a row starts a group when it is first or when its group
        // differs from the row before it.
        return index.row() == 0 || m_entries.at(index.row() - 1).group != e.group;
    case InputRole:
        return known ? inputName(known->input) : QString();
    case ChoicesRole:
        return known ? known->choices : QStringList();
    case HintRole:
        return known ? known->hint : QString();
    case ValueRole:
        return value;
    case OverriddenRole:
        return e.source == QStringLiteral("Vm");
    case OverridableRole:
        return e.overridable;
    case EditableRole:
        return editable(e);
    case NotEnforcedRole:
        return known && known->notEnforced;
    case ProblemRole:
        // A problem is reported only for an edited value that differs from the server's, so
        // untouched rows never show one.
        return known && m_edits.contains(e.key) && value != e.value ? settingValueProblem(known->input, known->choices, value)
                                                                    : QString();
    case InheritTextRole:
        // For example, a globalValue of "30" gives "Clear · inherit 30".
        return QStringLiteral("Clear · inherit ") + (e.globalValue ? *e.globalValue : QStringLiteral("default"));
    default:
        return {};
    }
}

QHash<int, QByteArray> OperationalSettingsModel::roleNames() const
{
    return {{KeyRole, "key"},           {LabelRole, "label"},       {GroupRole, "group"},
            {GroupStartRole, "groupStart"}, {InputRole, "input"},   {ChoicesRole, "choices"},
            {HintRole, "hint"},         {ValueRole, "value"},       {OverriddenRole, "overridden"},
            {OverridableRole, "overridable"}, {EditableRole, "editable"}, {NotEnforcedRole, "notEnforced"},
            {ProblemRole, "problem"},   {InheritTextRole, "inheritText"}};
}

void OperationalSettingsModel::reload()
{
    // Bumping the generation makes any load or send still in flight drop its answer.
    const quint64 generation = ++m_generation;
    beginResetModel();
    m_entries.clear();
    m_edits.clear();
    endResetModel();
    m_loaded = false;
    m_errorText.clear();
    m_saveError.clear();
    m_saving = false;
    m_savedMark.stop();
    // Without an API there is nothing to fetch, so the model stays not loading and not loaded.
    m_loading = m_api != nullptr;
    Q_EMIT stateChanged();
    if (m_api)
        load(generation);
}

bool OperationalSettingsModel::adoptAnswer(const ApiResponse &response, const QString &fallback, QString *error)
{
    // An empty fallback list and key and value as the members each element needs.
    const auto read = readArray(response, fallback, {}, {QStringLiteral("key"), QStringLiteral("value")});
    if (!read.ok()) {
        *error = read.error.message;
        return false;
    }
    QList<SettingEntry> entries;
    for (const QJsonValue &v : *read.value) {
        const auto entry = entryFrom(v.toObject());
        // A single malformed element rejects the whole answer before the model is reset, so the
        // current rows and edits survive.
        if (!entry) {
            *error = fallback;
            return false;
        }
        // Keys with no known-setting description are dropped, so every stored entry has one.
        if (knownSetting(entry->key))
            entries << *entry;
    }
    beginResetModel();
    m_entries = grouped(entries);
    // The server answer becomes the new baseline, so any pending edits are discarded.
    m_edits.clear();
    endResetModel();
    m_loaded = true;
    return true;
}

QCoro::Task<> OperationalSettingsModel::load(quint64 generation)
{
    QPointer<OperationalSettingsModel> self(this);
    const bool global = m_workstationId.isEmpty();
    // g++ 12 destroys temporaries of a co_await expression twice: the path is a local.
    const QString path = global ? QStringLiteral("/api/settings") : vmPath();
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // On failure the message lands in m_errorText and the rows stay empty from the reload. The
    // boolean result is not needed here.
    adoptAnswer(response, global ? GlobalLoadFallback : VmLoadFallback, &m_errorText);
    Q_EMIT stateChanged();
}

void OperationalSettingsModel::setValue(const QString &key, const QString &value)
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [&key](const SettingEntry &e) { return e.key == key; });
    // Unknown or non-editable keys, and values equal to what the row already shows, change
    // nothing.
    if (it == m_entries.cend() || !editable(*it) || m_edits.value(key, it->value) == value)
        return;
    m_edits.insert(key, value);
    const QModelIndex changed = index(int(it - m_entries.cbegin()));
    Q_EMIT dataChanged(changed, changed, {ValueRole, ProblemRole});
    Q_EMIT stateChanged();
}

void OperationalSettingsModel::save()
{
    if (!m_api || !canSave())
        return;
    QJsonObject body;
    const QMap<QString, QString> changed = changes();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        body.insert(it.key(), it.value());
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const bool global = m_workstationId.isEmpty();
    m_saving = true;
    m_saveError.clear();
    Q_EMIT stateChanged();
    // The current generation is passed along, so a reload during the request drops its answer. The
    // final flag marks this as a save, which starts the "Saved" mark.
    send(m_generation, global ? QStringLiteral("/api/settings") : vmPath(), options,
         global ? GlobalSaveFallback : VmSaveFallback, true);
}

void OperationalSettingsModel::clearOverride(const QString &key)
{
    // Clearing applies only to a workstation scope, needs super-administrator rights, and waits
    // while another request is running.
    if (!m_api || !m_super || m_workstationId.isEmpty() || m_saving)
        return;
    RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    m_saving = true;
    m_saveError.clear();
    Q_EMIT stateChanged();
    // The key is percent-encoded as its own path segment after the workstation path.
    send(m_generation, vmPath() + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(key)), options,
         ClearFallback, false);
}

QCoro::Task<> OperationalSettingsModel::send(quint64 generation, QString path, RequestOptions options, QString fallback,
                                             bool isSave)
{
    QPointer<OperationalSettingsModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self || generation != m_generation)
        co_return;
    m_saving = false;
    QString error;
    // Rows are replaced only when the status is OK and the body parses. Only a save, not a clear,
    // starts the timed "Saved" mark.
    if (response.ok() && adoptAnswer(response, fallback, &error)) {
        if (isSave)
            m_savedMark.start();
    } else {
        // A refused save keeps every edit.
        m_saveError = response.ok() ? error : readErrorMessage(response, fallback);
    }
    Q_EMIT stateChanged();
}

} // namespace korvane::policies
