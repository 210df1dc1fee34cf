#include "console/policies/webfiltereditor.h"

#include "console/net/jsonreader.h"

#include <QJsonDocument>

namespace korvane::policies {

WebFilterEditor::WebFilterEditor(QObject *parent) : QObject(parent) {}

void WebFilterEditor::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    if (m_complete)
        reload();
}

void WebFilterEditor::componentComplete()
{
    m_complete = true;
    reload();
}

WebFilterPolicy WebFilterEditor::edited() const
{
    WebFilterPolicy policy = m_base.value_or(WebFilterPolicy{});
    for (const QString &field : filterListFields())
        *listField(policy, field) = m_parsed.value(field);
    policy.enforcementMode = m_mode;
    policy.lockdownDisableFirmwareBoot = m_firmwareBoot;
    return policy;
}

void WebFilterEditor::refresh(const QString &field)
{
    m_parsed.insert(field, parseList(m_texts.value(field), false));
    if (field == QStringLiteral("blockedDomains") || field == QStringLiteral("allowedDomains"))
        m_findings.insert(field, checkDomains(m_parsed.value(field)));
}

void WebFilterEditor::refreshDirty()
{
    m_dirty = false;
    if (!m_base)
        return;
    if (m_mode != m_base->enforcementMode || m_firmwareBoot != m_base->lockdownDisableFirmwareBoot) {
        m_dirty = true;
        return;
    }
    for (const QString &field : filterListFields()) {
        if (!sameAsSets(m_parsed.value(field), *listField(*m_base, field))) {
            m_dirty = true;
            return;
        }
    }
}

QVariantMap WebFilterEditor::texts() const
{
    QVariantMap map;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap WebFilterEditor::counts() const
{
    QVariantMap map;
    for (const QString &field : filterListFields())
        map.insert(field, int(m_parsed.value(field).size()));
    return map;
}

QVariantMap WebFilterEditor::findings() const
{
    return {{QStringLiteral("blockedDomains"), findingsForView(m_findings.value(QStringLiteral("blockedDomains")))},
            {QStringLiteral("allowedDomains"), findingsForView(m_findings.value(QStringLiteral("allowedDomains")))}};
}

bool WebFilterEditor::hasDomainError() const
{
    return policies::hasDomainError(m_findings.value(QStringLiteral("blockedDomains"))) ||
           policies::hasDomainError(m_findings.value(QStringLiteral("allowedDomains")));
}

QStringList WebFilterEditor::missingUncoveredSites() const
{
    return policies::missingUncoveredSites(m_parsed.value(QStringLiteral("blockedDomains")),
                                           m_parsed.value(QStringLiteral("allowedDomains")));
}

int WebFilterEditor::count(const QString &field) const
{
    return int(m_parsed.value(field).size());
}

void WebFilterEditor::edit()
{
    refreshDirty();
    m_saved = false;
    Q_EMIT stateChanged();
}

void WebFilterEditor::setText(const QString &field, const QString &text)
{
    if (!m_base || !filterListFields().contains(field) || m_texts.value(field) == text)
        return;
    m_texts.insert(field, text);
    refresh(field);
    edit();
}

void WebFilterEditor::setEnforcementMode(const QString &mode)
{
    if (!m_base || m_mode == mode || (mode != QStringLiteral("Audit") && mode != QStringLiteral("Enforce")))
        return;
    m_mode = mode;
    edit();
}

void WebFilterEditor::setFirmwareBoot(bool on)
{
    if (!m_base || m_firmwareBoot == on)
        return;
    m_firmwareBoot = on;
    edit();
}

void WebFilterEditor::mergeDesktopEmailApps()
{
    const QString field = QStringLiteral("lockdownBlockedApplications");
    setText(field, joinList(mergeFixed(m_parsed.value(field), desktopEmailApps())));
}

void WebFilterEditor::blockUncoveredSites()
{
    const QString field = QStringLiteral("blockedDomains");
    setText(field, joinList(mergeFixed(m_parsed.value(field), missingUncoveredSites())));
}

void WebFilterEditor::adopt(const WebFilterPolicy &policy)
{
    m_base = policy;
    m_texts.clear();
    for (const QString &field : filterListFields()) {
        m_texts.insert(field, joinList(*listField(policy, field)));
        refresh(field);
    }
    m_mode = policy.enforcementMode;
    m_firmwareBoot = policy.lockdownDisableFirmwareBoot;
    refreshDirty();
}

void WebFilterEditor::adoptToken(bool configured, const QDateTime &updatedUtc)
{
    if (!m_base)
        return;
    m_base->tokenConfigured = configured;
    m_base->tokenUpdatedUtc = updatedUtc;
    Q_EMIT stateChanged();
}

void WebFilterEditor::reset()
{
    if (!m_base)
        return;
    adopt(*m_base);
    m_saved = false;
    m_saveError.clear();
    Q_EMIT stateChanged();
}

void WebFilterEditor::reload()
{
    const quint64 generation = ++m_generation;
    m_base.reset();
    m_texts.clear();
    m_parsed.clear();
    m_findings.clear();
    m_dirty = false;
    m_errorText.clear();
    m_saveError.clear();
    m_saved = false;
    m_saving = false;
    m_loading = m_api != nullptr;
    Q_EMIT stateChanged();
    if (!m_api)
        return;
    load(generation);
    loadGuards(++m_guardGeneration);
}

QCoro::Task<> WebFilterEditor::load(quint64 generation)
{
    QPointer<WebFilterEditor> self(this);
    const ApiResponse response = co_await m_api->apiRequest(Path);
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    const auto read = readWebFilter(response, LoadFallback);
    if (read.ok())
        adopt(*read.value);
    else
        m_errorText = read.error.message;
    Q_EMIT stateChanged();
}

QCoro::Task<> WebFilterEditor::loadGuards(quint64 generation)
{
    QPointer<WebFilterEditor> self(this);
    const QString path = QStringLiteral("/api/guard-status");
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || generation != m_guardGeneration)
        co_return;
    const auto read = readArray(response, GuardsFallback, {}, {QStringLiteral("virtualMachineId")});
    std::optional<QList<GuardReport>> reports;
    if (read.ok()) {
        reports.emplace();
        for (const QJsonValue &v : *read.value) {
            if (auto report = guardReportFrom(v.toObject()))
                reports->append(*report);
        }
    }
    m_guards = summariseGuards(reports);
    m_guardsLoaded = true;
    Q_EMIT guardsChanged();
}

void WebFilterEditor::save()
{
    if (!m_api || !canSave())
        return;
    m_saving = true;
    m_saveError.clear();
    Q_EMIT stateChanged();
    runSave(m_generation);
}

QCoro::Task<> WebFilterEditor::runSave(quint64 generation)
{
    QPointer<WebFilterEditor> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = QJsonDocument(editableJson(edited())).toJson(QJsonDocument::Compact);
    const ApiResponse response = co_await m_api->apiRequest(Path, options);
    if (!self || generation != m_generation)
        co_return;
    m_saving = false;
    const auto read = readWebFilter(response, SaveFallback);
    if (!read.ok()) {
        m_saveError = read.error.message;
        Q_EMIT stateChanged();
        co_return;
    }
    adopt(*read.value);
    m_saved = true;
    Q_EMIT stateChanged();
    loadGuards(++m_guardGeneration);
}

} // namespace korvane::policies
