#pragma once

#include "console/net/serverlistmodel.h"
#include "console/ui/actionrunner.h"

#include <QJsonObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace korvane::analytics {

inline const QString RulesFallback = QStringLiteral("Failed to load categorisation rules.");
inline const QString CreateRuleFallback = QStringLiteral("Failed to create the rule.");
inline const QString DeleteRuleFallback = QStringLiteral("Failed to delete the rule.");
inline const QString ShortPatternMessage = QStringLiteral("A pattern must be at least 2 characters.");

/// Why a pattern cannot be added (fewer than 2 characters once trimmed), or nothing.
std::optional<QString> patternError(const QString &pattern);
/// The priority box's number; anything that is not a whole number counts as 0.
int priorityFrom(const QString &text);
/// The body of the add call: the trimmed pattern and the priority as a number.
QJsonObject ruleBody(const QString &field, const QString &pattern, const QString &category,
                     const QString &priorityText);

/// "Application", "Window title", "URL" for the server's field names; the name itself otherwise.
QString fieldLabel(const QString &field);
/// The theme tone of a category: green, blue, red; grey for anything else (uncategorised).
QString categoryTone(const QString &category);

/// The categorisation rules in the server's order, with the add row's draft and the add and delete
/// actions. `canManage` (SuperAdministrator and Administrator) gates both actions; a successful change
/// reloads the list and then emits `rulesChanged`, on which the figures reload.
class CategoryRulesModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage WRITE setCanManage NOTIFY canManageChanged)
    Q_PROPERTY(korvane::ActionRunner *runner READ runner CONSTANT)
    Q_PROPERTY(QString draftField READ draftField WRITE setDraftField NOTIFY draftChanged)
    Q_PROPERTY(QString draftPattern READ draftPattern WRITE setDraftPattern NOTIFY draftChanged)
    Q_PROPERTY(QString draftCategory READ draftCategory WRITE setDraftCategory NOTIFY draftChanged)
    Q_PROPERTY(QString draftPriority READ draftPriority WRITE setDraftPriority NOTIFY draftChanged)
    /// "Add rule" is enabled: a manager, not busy, a trimmed pattern of at least 2 characters.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
    /// `[{value, label, example}]` of the field chooser, and `[{value, tone}]` of the category chooser.
    Q_PROPERTY(QVariantList fields READ fields CONSTANT)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)

public:
    enum Role { FieldRole = FirstCustomRole, FieldLabelRole, PatternRole, CategoryRole, CategoryToneRole, PriorityRole };

    explicit CategoryRulesModel(QObject *parent = nullptr);

    bool canManage() const { return m_canManage; }
    void setCanManage(bool canManage);
    ActionRunner *runner() const { return m_runner; }
    QString draftField() const { return m_field; }
    void setDraftField(const QString &field);
    QString draftPattern() const { return m_pattern; }
    void setDraftPattern(const QString &pattern);
    QString draftCategory() const { return m_category; }
    void setDraftCategory(const QString &category);
    QString draftPriority() const { return m_priority; }
    void setDraftPriority(const QString &priority);
    bool canAdd() const;
    QVariantList fields() const;
    QVariantList categories() const;

    /// "Add rule": sends the draft; on success the pattern box empties, the rules and then the figures
    /// reload; on failure the draft stays and the message shows.
    Q_INVOKABLE void add();
    /// Enter in the pattern box: adds, or says why a short pattern cannot be added.
    Q_INVOKABLE void submitDraft();
    Q_INVOKABLE void remove(const QString &ruleId);

    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void canManageChanged();
    void draftChanged();
    void canAddChanged();
    /// A rule was added or deleted and the list has been reloaded.
    void rulesChanged();

protected:
    QString requestPath() const override;
    QString loadFallback() const override;
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    QCoro::Task<> runAdd(QJsonObject body);
    QCoro::Task<> runRemove(QString ruleId);
    void reloadThenAnnounce();

    ActionRunner *m_runner;
    bool m_canManage = false;
    bool m_announcePending = false;
    QString m_field = QStringLiteral("Application");
    QString m_pattern;
    QString m_category = QStringLiteral("Productive");
    QString m_priority = QStringLiteral("0");
};

} // namespace korvane::analytics
