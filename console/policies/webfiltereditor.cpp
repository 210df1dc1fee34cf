/*
 * Keeps a working copy of the global filter record beside the record last read from the server.
 * adopt installs a record and rebuilds each list's text, parsed entries and comparison. setText
 * and the setters then re-parse the touched list, recheck the domains and recompute dirty. Guard
 * status is fetched on its own counter, so only the newest guard answer is kept.
 */
#include "console/policies/webfiltereditor.h"

#include "console/net/jsonreader.h"

#include <QJsonDocument>

#include <algorithm>

namespace korvane::policies {

WebFilterEditor::WebFilterEditor(QObject *parent)
    : RecordEditor(parent), m_blockedFindings(new FindingsModel(this)), m_allowedFindings(new FindingsModel(this))
{
}

WebFilterPolicy WebFilterEditor::edited() const
{
    // Fields not edited here, such as version and the token state, come from the loaded record;
    // without a loaded record a default one is used.
    WebFilterPolicy policy = m_base.value_or(WebFilterPolicy{});
    for (const QString &field : filterListFields())
        *listField(policy, field) = m_parsed.value(field);
    policy.enforcementMode = m_mode;
    policy.lockdownDisableFirmwareBoot = m_firmwareBoot;
    return policy;
}

void WebFilterEditor::refresh(const QString &field)
{
    const QStringList parsed = parseList(m_texts.value(field), false);
    m_parsed.insert(field, parsed);
    const bool blocked = field == QStringLiteral("blockedDomains");
    // Only the two domain lists are checked, and they feed the uncovered-sites list, which needs
    // both. During adopt the blocked list is refreshed while the allowed list is still empty; the
    // later allowedDomains pass then recomputes the list with both.
    if (blocked || field == QStringLiteral("allowedDomains")) {
        (blocked ? m_blockedFindings : m_allowedFindings)->setFindings((blocked ? m_blockedCheck : m_allowedCheck).update(parsed));
        m_missingSites = policies::missingUncoveredSites(m_parsed.value(QStringLiteral("blockedDomains")),
                                                         m_parsed.value(QStringLiteral("allowedDomains")));
    }
    // operator[] would create an empty comparison for an unknown field, so adopt inserts each
    // comparison before its first refresh.
    m_listDiffers.insert(field, !m_comparisons[field].update(parsed));
}

void WebFilterEditor::refreshDirty()
{
    m_dirty = false;
    if (!m_base)
        return;
    m_dirty = m_mode != m_base->enforcementMode || m_firmwareBoot != m_base->lockdownDisableFirmwareBoot ||
              std::any_of(m_listDiffers.cbegin(), m_listDiffers.cend(), [](bool differs) { return differs; });
}

void WebFilterEditor::clearLists()
{
    m_texts.clear();
    m_parsed.clear();
    m_comparisons.clear();
    m_listDiffers.clear();
    m_missingSites.clear();
    m_blockedCheck = {};
    m_allowedCheck = {};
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

int WebFilterEditor::count(const QString &field) const
{
    return int(m_parsed.value(field).size());
}

void WebFilterEditor::edit()
{
    refreshDirty();
    edited();
}

void WebFilterEditor::setText(const QString &field, const QString &text)
{
    // Ignored before a record is loaded, for names outside the six lists, and when the text is
    // unchanged.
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
    // Goes through setText, so its guards apply: without a loaded record, or when the joined text
    // equals the current text, nothing happens.
    setText(field, joinList(mergeFixed(m_parsed.value(field), desktopEmailApps())));
}

void WebFilterEditor::blockUncoveredSites()
{
    const QString field = QStringLiteral("blockedDomains");
    // The new blocked text is refreshed like typed input, which also recomputes the
    // uncovered-sites list.
    setText(field, joinList(mergeFixed(m_parsed.value(field), missingUncoveredSites())));
}

void WebFilterEditor::adopt(const WebFilterPolicy &policy)
{
    m_base = policy;
    clearLists();
    for (const QString &field : filterListFields()) {
        m_comparisons.insert(field, IncrementalSetComparison(*listField(policy, field)));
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
    // Only the token fields of the loaded record change. The lists and comparisons are untouched,
    // so dirty stays as it was.
    m_base->tokenConfigured = configured;
    m_base->tokenUpdatedUtc = updatedUtc;
    Q_EMIT stateChanged();
}

void WebFilterEditor::reset()
{
    if (!m_base)
        return;
    // Rebuilding from the loaded record throws away every edit to the lists, the mode and the
    // firmware flag.
    adopt(*m_base);
    clearSaveMarks();
}

void WebFilterEditor::clearRecord()
{
    m_base.reset();
    clearLists();
    // clearLists leaves the findings models alone, so they are emptied here.
    m_blockedFindings->setFindings({});
    m_allowedFindings->setFindings({});
    m_dirty = false;
}

void WebFilterEditor::startLoad(quint64 generation)
{
    load(generation);
    // Each load also starts a guard fetch with a fresh number, so an older guard answer still in
    // flight is dropped.
    loadGuards(++m_guardGeneration);
}

QCoro::Task<> WebFilterEditor::load(quint64 generation)
{
    QPointer<WebFilterEditor> self(this);
    const ApiResponse response = co_await m_api->apiRequest(Path);
    // The editor may have been destroyed, or a newer load may have started, while waiting; either
    // way the answer is dropped.
    if (!self || !isCurrent(generation))
        co_return;
    const auto read = readWebFilter(response, LoadFallback);
    if (read.ok())
        adopt(*read.value);
    // A failed read leaves the working copy as it was and passes the error message on.
    finishLoad(read.ok() ? QString() : read.error.message);
}

QCoro::Task<> WebFilterEditor::loadGuards(quint64 generation)
{
    QPointer<WebFilterEditor> self(this);
    const QString path = QStringLiteral("/api/guard-status");
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || generation != m_guardGeneration)
        co_return;
    const auto read = readArray(response, GuardsFallback, {}, {QStringLiteral("virtualMachineId")});
    // Stays empty when the read fails, so summariseGuards can tell a failed fetch from an empty
    // list. Entries that guardReportFrom rejects are skipped.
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

QCoro::Task<> WebFilterEditor::runSave(quint64 generation)
{
    QPointer<WebFilterEditor> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = QJsonDocument(editableJson(edited())).toJson(QJsonDocument::Compact);
    const ApiResponse response = co_await m_api->apiRequest(Path, options);
    if (!self || !isCurrent(generation))
        co_return;
    const auto read = readWebFilter(response, SaveFallback);
    if (!read.ok()) {
        failSave(read.error.message);
        co_return;
    }
    // The answer is adopted, which rebuilds the working copy from it, so dirty becomes false.
    // Guards are then fetched again.
    adopt(*read.value);
    finishSave(true);
    loadGuards(++m_guardGeneration);
}

} // namespace korvane::policies
