/*
 * Holds one allow or deny list of DNS rules from the server, sorted by group then domain. m_rows
 * stores every entry with precomputed sort keys and lower-cased search text. m_visible holds the
 * positions in m_rows that pass the text filter, and structural changes rebuild it with a model
 * reset. Adds, toggles, removals and imports run through an ActionRunner, then patch the local
 * rows or reload. setKind must come before reload or any action, since basePath is built from it.
 * Typing a domain for the allow list starts a debounced assessment listing the bypass rules it
 * would reopen.
 */
#include "console/dnsfilter/dnslistmodel.h"

#include "console/dnsfilter/dnsrules.h"
#include "console/net/errorbody.h"
#include "console/ui/actionrunner.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace korvane::dnsfilter {

namespace {
// Only method and body are set; the other RequestOptions fields keep their defaults.
RequestOptions jsonCall(const QByteArray &method, const QJsonObject &body)
{
    RequestOptions options;
    options.method = method;
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return options;
}

// Adds an entry. A 409 means either that the allow entry would reopen a high-risk block (not a
// failure: the assessment goes to `assessment` and the answer counts as done) or a duplicate, shown
// with the server's `error` or "That rule already exists.".
QCoro::Task<ApiResponse> postEntry(QPointer<ApiClient> api, QString path, QJsonObject body,
                                   std::shared_ptr<QJsonObject> assessment)
{
    if (!api)
        co_return ApiResponse{};
    const RequestOptions options = jsonCall("POST", body);
    ApiResponse response = co_await api->apiRequest(path, options);
    // Any status but 409 passes through unchanged for the runner to judge.
    if (response.status != 409)
        co_return response;
    const QJsonObject conflict = QJsonDocument::fromJson(response.body).object();
    // Rewriting the status to 200 makes the call count as done; the caller tells this case apart
    // by the filled assessment, not by the body.
    if (conflict.value(QStringLiteral("requiresAcknowledgement")).toBool()) {
        *assessment = conflict.value(QStringLiteral("assessment")).toObject();
        response.status = 200;
        co_return response;
    }
    const QString error = conflict.value(QStringLiteral("error")).toString();
    // A duplicate keeps status 409, but its body is replaced with a single error field.
    response.body = QJsonDocument(QJsonObject{{QStringLiteral("error"),
                                               error.isEmpty() ? QStringLiteral("That rule already exists.") : error}})
                        .toJson(QJsonDocument::Compact);
    co_return response;
}

QString bypassText(const QJsonObject &rule)
{
    const QString domain = rule.value(QStringLiteral("domain")).toString();
    // A rule covering subdomains is shown as *.domain, e.g. *.example.org.
    return rule.value(QStringLiteral("includeSubdomains")).toBool() ? QStringLiteral("*.") + domain : domain;
}
} // namespace

DnsListModel::DnsListModel(QObject *parent) : QAbstractListModel(parent)
{
    // The 350 ms single-shot timer is restarted by every keystroke, so an assessment request goes
    // out only after a pause in typing.
    m_assessTimer.setSingleShot(true);
    m_assessTimer.setInterval(350);
    // The lambda reads the pending domain and generation when the timer fires, not when it was
    // started.
    connect(&m_assessTimer, &QTimer::timeout, this, [this] { runAssess(m_pendingDomain, m_assessGeneration); });
}

void DnsListModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void DnsListModel::setRunner(ActionRunner *runner)
{
    if (m_runner == runner)
        return;
    m_runner = runner;
    Q_EMIT runnerChanged();
}

void DnsListModel::setKind(const QString &kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

void DnsListModel::setFilterText(const QString &text)
{
    if (m_filterText == text)
        return;
    m_filterText = text;
    // The raw text is kept for the property, while matching uses the trimmed, lower-cased form.
    m_query = text.trimmed().toLower();
    refilter();
    Q_EMIT filterTextChanged();
}

QString DnsListModel::basePath() const
{
    return QStringLiteral("/api/korvanedns/lists/") + m_kind;
}

QString DnsListModel::headingOf(const QJsonObject &entry) const
{
    const QString group = entry.value(QStringLiteral("group")).toString();
    if (!group.isEmpty())
        return group;
    // Entries without a group fall under a heading chosen by the list kind.
    return m_kind == QStringLiteral("allow") ? QStringLiteral("Exceptions") : QStringLiteral("Custom rules");
}

DnsListRow DnsListModel::makeRow(const QJsonObject &entry) const
{
    // One collator per thread, built once; it is case-insensitive and in numeric mode, so ws2
    // sorts before ws10.
    static thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    const QString group = entry.value(QStringLiteral("group")).toString();
    const QString domain = entry.value(QStringLiteral("domain")).toString();
    // Group, reason and scope label are joined with newlines so that a match does not run from one
    // field into the next.
    const QString search = (group + u'\n' + entry.value(QStringLiteral("reason")).toString() + u'\n' +
                            entry.value(QStringLiteral("scopeLabel")).toString())
                               .toLower();
    // Sort keys are computed once per row, so sorting and insertion compare stored keys instead of
    // running the collator again.
    return {entry, entry.value(QStringLiteral("id")).toString(), domain.toLower(), search,
            collator.sortKey(group), collator.sortKey(domain)};
}

bool DnsListModel::rowLess(const DnsListRow &a, const DnsListRow &b) const
{
    const int byGroup = a.groupKey.compare(b.groupKey);
    if (byGroup != 0)
        return byGroup < 0;
    return a.domainKey.compare(b.domainKey) < 0;
}

bool DnsListModel::passes(const DnsListRow &row) const
{
    // An empty query passes every row. Otherwise the lower-cased domain or the joined search text
    // must contain the query.
    return m_query.isEmpty() || row.domain.contains(m_query) || row.searchText.contains(m_query);
}

void DnsListModel::refilter()
{
    beginResetModel();
    m_visible.clear();
    // m_visible stores indices into m_rows, so it has to be rebuilt whenever an insert or erase
    // shifts them.
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (passes(m_rows[size_t(i)]))
            m_visible.push_back(i);
    }
    endResetModel();
    Q_EMIT countsChanged();
}

void DnsListModel::recount()
{
    // Counts enabled rows across the whole list, not only the rows that pass the filter.
    m_active = int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const DnsListRow &r) {
        return r.entry.value(QStringLiteral("enabled")).toBool();
    }));
    Q_EMIT countsChanged();
}

void DnsListModel::setEntries(const QJsonArray &entries)
{
    std::vector<DnsListRow> rows;
    rows.reserve(size_t(entries.size()));
    for (const QJsonValue &v : entries)
        rows.push_back(makeRow(v.toObject()));
    // stable_sort keeps the server's order among rows with equal keys.
    std::stable_sort(rows.begin(), rows.end(), [this](const DnsListRow &a, const DnsListRow &b) { return rowLess(a, b); });
    m_rows = std::move(rows);
    refilter();
    recount();
}

void DnsListModel::insertEntry(const QJsonObject &entry)
{
    DnsListRow row = makeRow(entry);
    // upper_bound places the new row after any equal rows, keeping the list sorted without a full
    // sort.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                     [this](const DnsListRow &a, const DnsListRow &b) { return rowLess(a, b); });
    m_rows.insert(at, std::move(row));
    refilter();
    recount();
}

void DnsListModel::replaceEntry(const QJsonObject &entry)
{
    const QString id = entry.value(QStringLiteral("id")).toString();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id != id)
            continue;
        // The row is rebuilt in place without re-sorting, so a changed group or domain stays in
        // its old position until the next load.
        m_rows[i] = makeRow(entry);
        const auto visible = std::find(m_visible.begin(), m_visible.end(), int(i));
        if (visible != m_visible.end()) {
            // The model row is the row's position within m_visible, not within m_rows.
            const QModelIndex changed = index(int(visible - m_visible.begin()));
            Q_EMIT dataChanged(changed, changed);
        }
        recount();
        return;
    }
}

void DnsListModel::removeEntry(const QString &id)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const DnsListRow &r) { return r.id == id; });
    if (found == m_rows.end())
        return;
    m_rows.erase(found);
    refilter();
    recount();
}

int DnsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant DnsListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The view row maps through m_visible to the stored entry.
    const QJsonObject &e = m_rows[size_t(m_visible[size_t(index.row())])].entry;
    switch (role) {
    case EntryRole:
        return e.toVariantMap();
    case IdRole:
        return e.value(QStringLiteral("id")).toString();
    case Qt::DisplayRole:
    case DisplayRole:
        return e.value(QStringLiteral("display")).toString();
    case GroupRole:
        return headingOf(e);
    case GroupStartRole:
        // The first shown row of its group carries the heading.
        return index.row() == 0 ||
               m_rows[size_t(m_visible[size_t(index.row() - 1)])].entry.value(QStringLiteral("group")).toString() !=
                   e.value(QStringLiteral("group")).toString();
    case ScopeTextRole:
        return entryScopeText(e.value(QStringLiteral("scopeLevel")).toInt(), e.value(QStringLiteral("scopeLabel")).toString());
    case EnabledRole:
        return e.value(QStringLiteral("enabled")).toBool();
    case SourceRole: {
        const QString source = e.value(QStringLiteral("source")).toString();
        // Manual and empty sources get no tag; any other source is shown upper-cased.
        return source == QStringLiteral("Manual") || source.isEmpty() ? QString() : source.toUpper();
    }
    case ReasonRole:
        return e.value(QStringLiteral("reason")).toString();
    case ExpiryTextRole:
    case ExpiredRole: {
        bool expired = false;
        // Both roles come from one expiryText call given the current UTC time. ExpiredRole returns
        // the flag it fills, and ExpiryTextRole returns its text.
        const QString text = expiryText(QDateTime::fromString(e.value(QStringLiteral("expiresUtc")).toString(), Qt::ISODateWithMs),
                                        QDateTime::currentDateTimeUtc(), &expired);
        return role == ExpiredRole ? QVariant(expired) : QVariant(text);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> DnsListModel::roleNames() const
{
    return {{EntryRole, "entry"},         {IdRole, "entryId"},      {DisplayRole, "display"},
            {GroupRole, "group"},         {ScopeTextRole, "scopeText"}, {EnabledRole, "entryEnabled"},
            {SourceRole, "sourceTag"},    {ReasonRole, "reason"},   {ExpiryTextRole, "expiryText"},
            {ExpiredRole, "expired"},     {GroupStartRole, "groupStart"}};
}

// Searches all rows, filtered or not; an unknown id gives an empty map.
QVariantMap DnsListModel::entry(const QString &id) const
{
    for (const DnsListRow &r : m_rows) {
        if (r.id == id)
            return r.entry.toVariantMap();
    }
    return {};
}

void DnsListModel::reload()
{
    if (!m_api)
        return;
    // The generation bump makes any earlier load still in flight drop its answer.
    const quint64 generation = ++m_generation;
    m_loading = true;
    Q_EMIT stateChanged();
    runLoad(generation);
}

QCoro::Task<> DnsListModel::runLoad(quint64 generation)
{
    QPointer<DnsListModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(basePath());
    if (!self || generation != m_generation)
        co_return;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    m_loading = false;
    // A successful answer that is not a JSON array is treated as a failure with the generic
    // message.
    if (response.ok() && document.isArray()) {
        m_errorText.clear();
        m_loaded = true;
        setEntries(document.array());
    } else {
        m_errorText = response.ok() ? QStringLiteral("Failed to load the list.")
                                    : readErrorMessage(response, QStringLiteral("Failed to load the list."));
        // On failure the rows are cleared, so an outdated list is not shown next to the error.
        setEntries({});
    }
    Q_EMIT stateChanged();
}

void DnsListModel::add(const QString &domain, const QString &reason, const QString &vmId, const QString &scopeLabel,
                       const QString &expiresUtc, bool acknowledgeRisk)
{
    QJsonObject body{{QStringLiteral("domain"), domain.trimmed()},
                     {QStringLiteral("scopeLevel"), vmId.isEmpty() ? 0 : 6},
                     {QStringLiteral("acknowledgeRisk"), acknowledgeRisk}};
    // Blank reasons and empty expiries are left out of the body.
    if (!reason.trimmed().isEmpty())
        body.insert(QStringLiteral("reason"), reason.trimmed());
    if (!vmId.isEmpty()) {
        body.insert(QStringLiteral("scopeSubjectId"), vmId);
        body.insert(QStringLiteral("scopeLabel"), scopeLabel);
    }
    if (!expiresUtc.isEmpty())
        body.insert(QStringLiteral("expiresUtc"), expiresUtc);
    runAdd(body);
}

QCoro::Task<> DnsListModel::runAdd(QJsonObject body)
{
    if (!m_runner || !m_api)
        co_return;
    QPointer<DnsListModel> self(this);
    QPointer<ApiClient> api = m_api;
    const QString path = basePath();
    // Shared between the action lambda and this coroutine, so postEntry can fill it and the code
    // after the runner can read it.
    auto assessment = std::make_shared<QJsonObject>();
    const ActionRunner::Action action = [api, path, body, assessment]() { return postEntry(api, path, body, assessment); };
    const QString key = QStringLiteral("add");
    const QString fallback = QStringLiteral("Failed to add the rule.");
    const std::optional<ApiResponse> answer = co_await m_runner->run(key, action, QString(), fallback);
    // The coroutine stops here if the model or runner is gone, or if there is no answer or the
    // answer failed.
    if (!self || !m_runner || !answer || !answer->ok())
        co_return;
    // A filled assessment means the server asked for acknowledgement; the view is told and nothing
    // is inserted.
    if (!assessment->isEmpty()) {
        Q_EMIT acknowledgementNeeded(assessment->toVariantMap());
        co_return;
    }
    const QJsonObject entry = QJsonDocument::fromJson(answer->body).object();
    // An answer without an id cannot be placed in the list, so it is reported as a failure.
    if (entry.value(QStringLiteral("id")).toString().isEmpty()) {
        m_runner->showNotice(QStringLiteral("Failed to add the rule."), QStringLiteral("error"));
        co_return;
    }
    insertEntry(entry);
    // Gives, for example, "*.example.org added to the allowlist for WS-01." once the scope label
    // and period are appended.
    QString notice = QStringLiteral("%1 added to the %2").arg(entry.value(QStringLiteral("display")).toString(),
                                                            m_kind == QStringLiteral("allow") ? QStringLiteral("allowlist")
                                                                                              : QStringLiteral("denylist"));
    const QString label = entry.value(QStringLiteral("scopeLabel")).toString();
    if (!label.isEmpty())
        notice += QStringLiteral(" for ") + label;
    m_runner->showNotice(notice + u'.', QStringLiteral("success"));
    // A successful add clears the assessment line so it does not carry over to the next entry.
    m_assessmentLine.clear();
    Q_EMIT assessmentLineChanged();
    Q_EMIT added();
}

void DnsListModel::setEnabled(const QString &id, bool enabled)
{
    runSetEnabled(id, enabled);
}

QCoro::Task<> DnsListModel::runSetEnabled(QString id, bool enabled)
{
    if (!m_runner || !m_api)
        co_return;
    QPointer<DnsListModel> self(this);
    QPointer<ApiClient> api = m_api;
    const QString path = basePath() + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QStringLiteral("/enabled");
    const RequestOptions options = jsonCall("PATCH", QJsonObject{{QStringLiteral("enabled"), enabled}});
    const ActionRunner::Action action = [api, path, options]() { return api->apiRequest(path, options); };
    // The key includes the id, so each rule's toggle is keyed separately.
    const QString key = QStringLiteral("toggle:") + id;
    const QString fallback = QStringLiteral("Failed to update the rule.");
    const std::optional<ApiResponse> answer = co_await m_runner->run(key, action, QString(), fallback);
    if (!self || !answer || !answer->ok())
        co_return;
    const QJsonObject entry = QJsonDocument::fromJson(answer->body).object();
    // If the answer does not echo the same id, the whole list is reloaded instead of patched.
    if (entry.value(QStringLiteral("id")).toString() == id)
        replaceEntry(entry);
    else
        reload();
}

void DnsListModel::remove(const QString &id)
{
    // The display text is read before the request so the success notice can name the rule; an
    // unknown id gives an empty name.
    runRemove(id, entry(id).value(QStringLiteral("display")).toString());
}

QCoro::Task<> DnsListModel::runRemove(QString id, QString display)
{
    if (!m_runner || !m_api)
        co_return;
    QPointer<DnsListModel> self(this);
    QPointer<ApiClient> api = m_api;
    const QString path = basePath() + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
    RequestOptions options;
    options.method = "DELETE";
    const ActionRunner::Action action = [api, path, options]() { return api->apiRequest(path, options); };
    const QString key = QStringLiteral("remove");
    const QString success = QStringLiteral("%1 removed.").arg(display);
    const QString fallback = QStringLiteral("Failed to remove the rule.");
    const std::optional<ApiResponse> answer = co_await m_runner->run(key, action, success, fallback);
    if (!self || !answer || !answer->ok())
        co_return;
    removeEntry(id);
    Q_EMIT removed();
}

void DnsListModel::importText(const QString &text, const QString &reason)
{
    runImport(text, reason);
}

QCoro::Task<> DnsListModel::runImport(QString text, QString reason)
{
    if (!m_runner || !m_api)
        co_return;
    QPointer<DnsListModel> self(this);
    QPointer<ApiClient> api = m_api;
    QJsonObject body{{QStringLiteral("text"), text}};
    if (!reason.trimmed().isEmpty())
        body.insert(QStringLiteral("reason"), reason.trimmed());
    const QString path = basePath() + QStringLiteral("/import");
    const RequestOptions options = jsonCall("POST", body);
    const ActionRunner::Action action = [api, path, options]() { return api->apiRequest(path, options); };
    const QString key = QStringLiteral("import");
    const QString fallback = QStringLiteral("Import failed.");
    const std::optional<ApiResponse> answer = co_await m_runner->run(key, action, QString(), fallback);
    if (!self || !m_runner || !answer || !answer->ok())
        co_return;
    const QJsonObject result = QJsonDocument::fromJson(answer->body).object();
    QStringList invalid;
    // Invalid lines arrive as strings and go to importNotice together with the added and skipped
    // counts.
    for (const QJsonValue &v : result.value(QStringLiteral("invalid")).toArray())
        invalid.append(v.toString());
    m_runner->showNotice(importNotice(result.value(QStringLiteral("added")).toInt(),
                                      result.value(QStringLiteral("skipped")).toInt(), invalid),
                         QStringLiteral("success"));
    // Imported rules are not merged locally; a full reload fetches them.
    reload();
    Q_EMIT imported();
}

void DnsListModel::domainEdited(const QString &domain)
{
    // Each edit makes any pending or in-flight assessment stale, including one already sent.
    ++m_assessGeneration;
    m_pendingDomain = domain.trimmed();
    // Clearing the field stops the timer and clears any shown line at once.
    if (m_pendingDomain.isEmpty()) {
        m_assessTimer.stop();
        if (!m_assessmentLine.isEmpty()) {
            m_assessmentLine.clear();
            Q_EMIT assessmentLineChanged();
        }
        return;
    }
    // Only the allow list is assessed, but the generation bump above still discards any late
    // answer.
    if (m_kind == QStringLiteral("allow"))
        m_assessTimer.start();
}

QCoro::Task<> DnsListModel::runAssess(QString domain, quint64 generation)
{
    if (!m_api)
        co_return;
    QPointer<DnsListModel> self(this);
    const QString path = QStringLiteral("/api/korvanedns/lists/allow/assess");
    const RequestOptions options = jsonCall("POST", QJsonObject{{QStringLiteral("domain"), domain}});
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    // Stale or failed answers leave the previous line in place.
    if (!self || generation != m_assessGeneration || !response.ok())
        co_return;
    const QJsonObject assessment = QJsonDocument::fromJson(response.body).object();
    const QJsonArray bypasses = assessment.value(QStringLiteral("bypasses")).toArray();
    QString line;
    if (!bypasses.isEmpty()) {
        QStringList rules;
        for (const QJsonValue &v : bypasses)
            rules.append(bypassText(v.toObject()));
        // For example, two bypasses, one covering subdomains, on a high-risk block give "Reopens a
        // high-risk block: *.a.org, b.org".
        line = (assessment.value(QStringLiteral("highRisk")).toBool() ? QStringLiteral("Reopens a high-risk block: ")
                                                                      : QStringLiteral("Reopens: ")) +
               rules.join(QStringLiteral(", "));
    }
    // An empty bypass list yields an empty line, which clears the hint.
    if (line != m_assessmentLine) {
        m_assessmentLine = line;
        Q_EMIT assessmentLineChanged();
    }
}

} // namespace korvane::dnsfilter
