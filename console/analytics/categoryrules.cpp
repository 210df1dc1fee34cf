/*
 * Lists the categorisation rules and manages the add row's draft and the add and delete actions.
 * The list itself comes from ServerListModel through requestPath, loadFallback and roleData. Add
 * and delete run through the owned ActionRunner, each with a key and a fallback message. After a
 * successful change, reloadThenAnnounce sets a flag and reloads. The loadingChanged handler emits
 * rulesChanged only once that reload finishes, and the analytics view model reloads its figures on
 * that signal. canAdd combines permission, the runner's busy state and the pattern length, and
 * canAddChanged is emitted wherever one of these changes.
 */
#include "console/analytics/categoryrules.h"

#include "console/analytics/logging.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

namespace korvane::analytics {

std::optional<QString> patternError(const QString &pattern)
{
    // The length is counted after trimming: " a " fails while "ab" passes; there is no upper
    // limit.
    if (pattern.trimmed().size() < 2)
        return ShortPatternMessage;
    return std::nullopt;
}

int priorityFrom(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 5 " gives 5 and "-3" gives -3, while "5.5", "", "high" or
    // an out-of-range number give 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QJsonObject ruleBody(const QString &field, const QString &pattern, const QString &category,
                     const QString &priorityText)
{
    // The pattern is trimmed here as well, so the stored pattern is the one patternError checked;
    // field and category are sent as they are.
    return {{QStringLiteral("field"), field},
            {QStringLiteral("pattern"), pattern.trimmed()},
            {QStringLiteral("category"), category},
            {QStringLiteral("priority"), priorityFrom(priorityText)}};
}

QString fieldLabel(const QString &field)
{
    // Exact, case-sensitive comparisons: "url" is shown unchanged.
    if (field == QLatin1String("WindowTitle"))
        return QStringLiteral("Window title");
    if (field == QLatin1String("Url"))
        return QStringLiteral("URL");
    return field;
}

QString categoryTone(const QString &category)
{
    if (category == QLatin1String("Productive"))
        return QStringLiteral("success");
    if (category == QLatin1String("Neutral"))
        return QStringLiteral("info");
    if (category == QLatin1String("Unproductive"))
        return QStringLiteral("danger");
    // Any other category, including an empty one, gets the grey "neutral" tone.
    return QStringLiteral("neutral");
}

CategoryRulesModel::CategoryRulesModel(QObject *parent) : ServerListModel(parent), m_runner(new ActionRunner(this))
{
    // The runner's busy state is part of canAdd, so every change of it re-announces canAdd.
    connect(m_runner, &ActionRunner::busyChanged, this, &CategoryRulesModel::canAddChanged);
    connect(this, &ServerListModel::loadingChanged, this, [this] {
        // The flag is swapped back to false so rulesChanged fires once per change, when the
        // reload's loading ends; reloads started without the flag announce nothing, and the flag
        // is not tested when loading begins.
        if (!loading() && std::exchange(m_announcePending, false))
            Q_EMIT rulesChanged();
    });
}

void CategoryRulesModel::setCanManage(bool canManage)
{
    if (m_canManage == canManage)
        return;
    m_canManage = canManage;
    Q_EMIT canManageChanged();
    // canManage is part of canAdd, so both signals are needed.
    Q_EMIT canAddChanged();
}

void CategoryRulesModel::setDraftField(const QString &field)
{
    if (m_field != field) {
        m_field = field;
        Q_EMIT draftChanged();
    }
}

void CategoryRulesModel::setDraftPattern(const QString &pattern)
{
    if (m_pattern != pattern) {
        m_pattern = pattern;
        Q_EMIT draftChanged();
        // Of the draft fields only the pattern affects canAdd; the others emit draftChanged alone.
        Q_EMIT canAddChanged();
    }
}

void CategoryRulesModel::setDraftCategory(const QString &category)
{
    if (m_category != category) {
        m_category = category;
        Q_EMIT draftChanged();
    }
}

void CategoryRulesModel::setDraftPriority(const QString &priority)
{
    if (m_priority != priority) {
        m_priority = priority;
        Q_EMIT draftChanged();
    }
}

bool CategoryRulesModel::canAdd() const
{
    // Permission, an idle runner and a trimmed pattern of at least 2 characters are all required.
    return m_canManage && !m_runner->busy() && !patternError(m_pattern);
}

QVariantList CategoryRulesModel::fields() const
{
    // The "value" strings are the server's field names that fieldLabel maps back to labels.
    return {QVariantMap{{"value", "Application"}, {"label", "Application"}, {"example", "e.g. devenv, chrome"}},
            QVariantMap{{"value", "WindowTitle"}, {"label", "Window title"}, {"example", "e.g. Pull request"}},
            QVariantMap{{"value", "Url"}, {"label", "URL"}, {"example", "not yet reported by the agent"}}};
}

QVariantList CategoryRulesModel::categories() const
{
    return {QVariantMap{{"value", "Productive"}, {"tone", "success"}},
            QVariantMap{{"value", "Neutral"}, {"tone", "info"}},
            QVariantMap{{"value", "Unproductive"}, {"tone", "danger"}}};
}

void CategoryRulesModel::add()
{
    // Checked again here, so a QML call while the button is disabled does nothing.
    if (!canAdd())
        return;
    runAdd(ruleBody(m_field, m_pattern, m_category, m_priority));
}

void CategoryRulesModel::submitDraft()
{
    // Without permission, or while busy, Enter is ignored silently; only a short pattern is
    // reported, as an error notice.
    if (!m_canManage || m_runner->busy())
        return;
    if (const std::optional<QString> error = patternError(m_pattern)) {
        m_runner->showNotice(*error, QStringLiteral("error"));
        return;
    }
    add();
}

void CategoryRulesModel::remove(const QString &ruleId)
{
    if (!m_canManage || ruleId.isEmpty())
        return;
    runRemove(ruleId);
}

QCoro::Task<> CategoryRulesModel::runAdd(QJsonObject body)
{
    QPointer<CategoryRulesModel> self(this);
    // With no client the method ends before the runner is involved, so no notice is shown.
    QPointer<ApiClient> client(api());
    if (!client)
        co_return;
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The action captures only the client pointer and the already serialised body, never this, so
    // running it does not touch the model.
    ActionRunner::Action action = [client, json]() -> QCoro::Task<ApiResponse> {
        RequestOptions options;
        options.method = QByteArrayLiteral("POST");
        options.body = json;
        co_return co_await client->apiRequest(QStringLiteral("/api/activity-category-rules"), options);
    };
    const std::optional<ApiResponse> response =
        co_await m_runner->run(QStringLiteral("add"), std::move(action), QString(), CreateRuleFallback);
    // On a missing or failed response the draft is left as it was, so the user can retry.
    if (!self || !response || !response->ok())
        co_return;
    // Clearing the pattern also emits canAddChanged, disabling Add until a new pattern is typed.
    setDraftPattern(QString());
    reloadThenAnnounce();
}

QCoro::Task<> CategoryRulesModel::runRemove(QString ruleId)
{
    QPointer<CategoryRulesModel> self(this);
    QPointer<ApiClient> client(api());
    if (!client)
        co_return;
    const QString path =
        QStringLiteral("/api/activity-category-rules/") + QString::fromLatin1(QUrl::toPercentEncoding(ruleId));
    ActionRunner::Action action = [client, path]() -> QCoro::Task<ApiResponse> {
        RequestOptions options;
        options.method = QByteArrayLiteral("DELETE");
        co_return co_await client->apiRequest(path, options);
    };
    const std::optional<ApiResponse> response =
        co_await m_runner->run(QStringLiteral("delete:") + ruleId, std::move(action), QString(), DeleteRuleFallback);
    if (!self || !response || !response->ok())
        co_return;
    reloadThenAnnounce();
}

void CategoryRulesModel::reloadThenAnnounce()
{
    // The flag must be set before reload, so the loading change that ends this reload announces
    // it.
    m_announcePending = true;
    reload();
}

QHash<int, QByteArray> CategoryRulesModel::roleNames() const
{
    // The base class's roles are kept, and the rule roles are added on top.
    QHash<int, QByteArray> names = ServerListModel::roleNames();
    names.insert(FieldRole, "field");
    names.insert(FieldLabelRole, "fieldLabel");
    names.insert(PatternRole, "pattern");
    names.insert(CategoryRole, "category");
    names.insert(CategoryToneRole, "categoryTone");
    names.insert(PriorityRole, "priority");
    return names;
}

QString CategoryRulesModel::requestPath() const
{
    return QStringLiteral("/api/activity-category-rules");
}

QString CategoryRulesModel::loadFallback() const
{
    return RulesFallback;
}

QVariant CategoryRulesModel::roleData(const QJsonObject &item, int role) const
{
    switch (role) {
    case FieldRole:
        return item.value(QStringLiteral("field")).toString();
    case FieldLabelRole:
        return fieldLabel(item.value(QStringLiteral("field")).toString());
    case PatternRole:
        return item.value(QStringLiteral("pattern")).toString();
    case CategoryRole:
        return item.value(QStringLiteral("category")).toString();
    case CategoryToneRole:
        return categoryTone(item.value(QStringLiteral("category")).toString());
    case PriorityRole:
        // A missing or non-integer priority reads as 0.
        return item.value(QStringLiteral("priority")).toInt();
    default:
        // Roles not listed here are answered by the base class.
        return ServerListModel::roleData(item, role);
    }
}

} // namespace korvane::analytics
