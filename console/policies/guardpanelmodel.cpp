/*
 * Edits the guard settings of one workstation: six switches of its monitoring policy and its web
 * filter record, both loaded together and saved one after the other. adoptPolicy and adoptFilter
 * copy a saved record into the edit state (m_toggles, m_texts, m_parsed, m_mode, m_firmwareBoot),
 * which the setters change before calling edited(). switchesChanged and filterChanged compare that
 * edit state with the saved records, and runSave uses them to send only the changed record.
 * Website lists are checked incrementally as they change, feeding the two findings models.
 */
#include "console/policies/guardpanelmodel.h"

#include "console/net/errorbody.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane::policies {

const QStringList &GuardPanelModel::guardToggleKeys()
{
    static const QStringList keys = {QStringLiteral("gitHubAccountRestriction"), QStringLiteral("urlFiltering"),
                                     QStringLiteral("chromeOnly"), QStringLiteral("blockMicrosoftStore"),
                                     QStringLiteral("blockedApplicationReporting"), QStringLiteral("deviceLockdown")};
    return keys;
}

GuardPanelModel::GuardPanelModel(QObject *parent)
    : RecordEditor(parent), m_blockedFindings(new FindingsModel(this)), m_allowedFindings(new FindingsModel(this))
{
}

void GuardPanelModel::setWorkstationId(const QString &id)
{
    // An unchanged id returns early, so no change signal is sent and scopeChanged is not called.
    if (m_workstationId == id)
        return;
    m_workstationId = id;
    Q_EMIT workstationIdChanged();
    scopeChanged();
}

QString GuardPanelModel::policyPath() const
{
    // The id is percent-encoded, so a slash or other reserved character in it stays inside one
    // path segment.
    return QStringLiteral("/api/web-filter-policies/vm/") + QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId));
}

bool GuardPanelModel::switchesChanged() const
{
    // Before the policy loads nothing counts as changed, which keeps dirty() false.
    if (!m_policy)
        return false;
    for (const QString &key : guardToggleKeys()) {
        if (m_toggles.value(key) != m_policy->toggles.value(key))
            return true;
    }
    return false;
}

bool GuardPanelModel::filterChanged() const
{
    if (!m_filter)
        return false;
    if (m_mode != m_filter->enforcementMode || m_firmwareBoot != m_filter->lockdownDisableFirmwareBoot)
        return true;
    for (const QString &field : filterListFields()) {
        // Exact comparison: order, case and duplicates all count, so reordering a list makes the
        // filter changed.
        if (m_parsed.value(field) != *listField(*m_filter, field))
            return true;
    }
    return false;
}

QVariantMap GuardPanelModel::toggles() const
{
    QVariantMap map;
    for (const QString &key : guardToggleKeys())
        map.insert(key, m_toggles.value(key));
    return map;
}

QVariantMap GuardPanelModel::texts() const
{
    QVariantMap map;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap GuardPanelModel::counts() const
{
    QVariantMap map;
    for (const QString &field : filterListFields())
        map.insert(field, int(m_parsed.value(field).size()));
    return map;
}

void GuardPanelModel::setList(const QString &field, const QStringList &entries)
{
    m_parsed.insert(field, entries);
    const bool blocked = field == QStringLiteral("blockedDomains");
    if (blocked || field == QStringLiteral("allowedDomains")) {
        (blocked ? m_blockedFindings : m_allowedFindings)->setFindings((blocked ? m_blockedCheck : m_allowedCheck).update(entries));
        // Recomputed whenever either website list changes, so a site that is blocked or allowed
        // drops out of the prompt.
        m_missingSites = policies::missingUncoveredSites(m_parsed.value(QStringLiteral("blockedDomains")),
                                                         m_parsed.value(QStringLiteral("allowedDomains")));
    }
}

WebFilterPolicy GuardPanelModel::editedFilter() const
{
    // Fields the panel does not edit come from the loaded record.
    WebFilterPolicy policy = m_filter.value_or(WebFilterPolicy{});
    for (const QString &field : filterListFields())
        *listField(policy, field) = m_parsed.value(field);
    policy.enforcementMode = m_mode;
    policy.lockdownDisableFirmwareBoot = m_firmwareBoot;
    return policy;
}

void GuardPanelModel::setToggle(const QString &key, bool on)
{
    // Unknown keys are ignored, so m_toggles only ever changes under the six keys that runSave
    // sends.
    if (!loaded() || !guardToggleKeys().contains(key) || m_toggles.value(key) == on)
        return;
    m_toggles.insert(key, on);
    edited();
}

void GuardPanelModel::setText(const QString &field, const QString &text)
{
    // Identical text is a no-op, so edited() is called and the list re-parsed only on a real
    // change.
    if (!loaded() || !filterListFields().contains(field) || m_texts.value(field) == text)
        return;
    m_texts.insert(field, text);
    setList(field, parseList(text, true));
    edited();
}

void GuardPanelModel::setEnforcementMode(const QString &mode)
{
    // Only "Audit" and "Enforce" are accepted; any other mode leaves the edit state as it was.
    if (!loaded() || m_mode == mode || (mode != QStringLiteral("Audit") && mode != QStringLiteral("Enforce")))
        return;
    m_mode = mode;
    edited();
}

void GuardPanelModel::setFirmwareBoot(bool on)
{
    if (!loaded() || m_firmwareBoot == on)
        return;
    m_firmwareBoot = on;
    edited();
}

void GuardPanelModel::mergeDesktopEmailApps()
{
    const QString field = QStringLiteral("lockdownBlockedApplications");
    // Goes through setText, so the merge needs a loaded record and is parsed, checked and marked
    // edited like typed text, keeping the existing entries in their order.
    setText(field, joinList(mergeFixed(m_parsed.value(field), desktopEmailApps())));
}

void GuardPanelModel::blockUncoveredSites()
{
    const QString field = QStringLiteral("blockedDomains");
    // Adds the sites that neither website list covers yet.
    setText(field, joinList(mergeFixed(m_parsed.value(field), missingUncoveredSites())));
}

void GuardPanelModel::adoptPolicy(const MonitoringPolicy &policy)
{
    m_policy = policy;
    m_toggles = policy.toggles;
}

void GuardPanelModel::adoptFilter(const WebFilterPolicy &filter)
{
    m_filter = filter;
    // Cleared first, so neither map keeps a field that filterListFields does not name.
    m_texts.clear();
    m_parsed.clear();
    for (const QString &field : filterListFields()) {
        m_texts.insert(field, joinList(*listField(filter, field)));
        // Setting each field through setList also refreshes the findings and the uncovered sites
        // once the website lists are in.
        setList(field, *listField(filter, field));
    }
    m_mode = filter.enforcementMode;
    m_firmwareBoot = filter.lockdownDisableFirmwareBoot;
}

void GuardPanelModel::adoptToken(bool configured, const QDateTime &updatedUtc)
{
    // With no filter loaded there is no record to hold the token state, so the call is ignored.
    if (!m_filter)
        return;
    m_filter->tokenConfigured = configured;
    m_filter->tokenUpdatedUtc = updatedUtc;
    // The token state is not an edit, so stateChanged is sent directly and edited() is not called.
    Q_EMIT stateChanged();
}

void GuardPanelModel::reset()
{
    if (!loaded())
        return;
    // Adopting the saved records again discards every edit.
    adoptPolicy(*m_policy);
    adoptFilter(*m_filter);
    clearSaveMarks();
}

void GuardPanelModel::clearRecord()
{
    m_policy.reset();
    m_filter.reset();
    m_toggles.clear();
    m_texts.clear();
    m_parsed.clear();
    // New checks drop the cached results, so the next workstation's lists are checked in full.
    m_blockedCheck = {};
    m_allowedCheck = {};
    m_blockedFindings->setFindings({});
    m_allowedFindings->setFindings({});
    m_missingSites.clear();
}

QCoro::Task<> GuardPanelModel::load(quint64 generation)
{
    QPointer<GuardPanelModel> self(this);
    const QString id = QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId));
    // Both reads start at once (tasks run until their first suspension).
    auto policyCall = m_api->apiRequest(QStringLiteral("/api/monitoring-policies/vm/%1/effective").arg(id));
    auto filterCall = m_api->apiRequest(policyPath());
    const ApiResponse policyAnswer = co_await std::move(policyCall);
    const ApiResponse filterAnswer = co_await std::move(filterCall);
    // self guards against the model being destroyed during the awaits; the generation check drops
    // answers from a load that a newer one replaced.
    if (!self || !isCurrent(generation))
        co_return;
    const auto policy = readMonitoringPolicy(policyAnswer, LoadFallback);
    const auto filter = readWebFilter(filterAnswer, LoadFallback);
    if (policy.ok() && filter.ok()) {
        adoptPolicy(*policy.value);
        adoptFilter(*filter.value);
        finishLoad();
    } else {
        // Half a panel is no panel: either failure leaves nothing editable.
        finishLoad(!policy.ok() ? policy.error.message : filter.error.message);
    }
}

QCoro::Task<> GuardPanelModel::runSave(quint64 generation)
{
    QPointer<GuardPanelModel> self(this);
    QPointer<ApiClient> api = m_api;
    const QString id = QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId));
    // A successful response that still fails to read reports the read error; otherwise the
    // server's error body is used, with SaveFallback as the default.
    const auto fail = [this](const ApiResponse &response, const ApiError &error) {
        failSave(response.ok() ? error.message : readErrorMessage(response, SaveFallback));
    };

    if (switchesChanged()) {
        // The six edited switches over the other 13 as loaded; version 0 creates the machine's own policy.
        Toggles sent = m_policy->toggles;
        for (const QString &key : guardToggleKeys())
            sent.insert(key, m_toggles.value(key));
        QJsonObject body = togglesJson(sent);
        body.insert(QStringLiteral("version"), ownPolicy() ? m_policy->version : 0);
        RequestOptions options;
        options.method = QByteArrayLiteral("PUT");
        options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const QString path = QStringLiteral("/api/monitoring-policies/vm/%1").arg(id);
        const ApiResponse response = co_await api->apiRequest(path, options);
        if (!self || !isCurrent(generation))
            co_return;
        const auto read = readMonitoringPolicy(response, SaveFallback);
        if (!read.ok()) {
            fail(response, read.error);
            co_return;
        }
        // The new base; the edits of the switches now equal it.
        const Toggles edited = m_toggles;
        m_policy = *read.value;
        m_toggles = m_policy->toggles;
        for (const QString &key : guardToggleKeys()) {
            if (edited.value(key) != sent.value(key))
                m_toggles.insert(key, edited.value(key));
        }
        Q_EMIT stateChanged();
    }

    // Reached only if the switch save succeeded or was skipped, because a failed switch save
    // returns before the filter is sent.
    if (filterChanged()) {
        const WebFilterPolicy edited = editedFilter();
        QJsonObject body = editableJson(edited);
        // The version of the loaded filter is sent with the body.
        body.insert(QStringLiteral("version"), m_filter->version);
        RequestOptions options;
        options.method = QByteArrayLiteral("PUT");
        options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const QString path = policyPath();
        const ApiResponse response = co_await api->apiRequest(path, options);
        if (!self || !isCurrent(generation))
            co_return;
        const auto read = readWebFilter(response, SaveFallback);
        if (!read.ok()) {
            fail(response, read.error);
            co_return;
        }
        // The returned record replaces every list text, including edits typed while the request
        // was pending.
        adoptFilter(*read.value);
    }

    // Passes whether nothing is left unsaved; switch edits made during the requests keep dirty()
    // true.
    finishSave(!dirty());
}

} // namespace korvane::policies
