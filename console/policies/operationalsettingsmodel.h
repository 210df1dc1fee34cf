/*
 * Declares a list model for QML that shows the operational settings of the global scope or, when a
 * workstation id is set, of one workstation, with one row per SettingEntry in m_entries and data()
 * serving the roles of the Role enum. Edits go into m_edits keyed by setting key. changes() yields
 * the editable entries whose edit differs from the stored value, and it drives changedCount and
 * canSave. Nearly all status properties share the single stateChanged signal, so the view rereads
 * all of them on each emit. As a QQmlParserStatus it is told through componentComplete when its
 * declared properties are set; load and send are coroutines that each take a generation number
 * alongside m_generation.
 */
#pragma once

#include "console/net/apiclient.h"
#include "console/policies/settingrules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// One setting as the server lists it.
struct SettingEntry {
    QString key;
    QString value;
    QString group;
    bool overrideOnly = false;
    bool overridable = false;
    QString source;
    // Optional, so a missing global value stays distinct from an empty string.
    std::optional<QString> globalValue;
};

/// The "Operational Settings" card: the known settings of the global scope or of one workstation, the
/// edits, and saving only the changed keys. Rows are grouped, groups in the order of their first entry.
class OperationalSettingsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    /// Empty: the organisation's values.
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY workstationIdChanged)
    Q_PROPERTY(bool superAdministrator READ superAdministrator WRITE setSuperAdministrator NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool justSaved READ justSaved NOTIFY stateChanged)
    Q_PROPERTY(int changedCount READ changedCount NOTIFY stateChanged)
    Q_PROPERTY(bool hasInvalid READ hasInvalid NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(int overrideCount READ overrideCount NOTIFY stateChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)

public:
    // Roles start at Qt::UserRole + 1 so they never clash with Qt's built-in roles; each later
    // enumerator is one higher, and roleNames gives them their QML names.
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LabelRole,
        GroupRole,
        GroupStartRole,
        InputRole,
        ChoicesRole,
        HintRole,
        ValueRole,
        OverriddenRole,
        OverridableRole,
        EditableRole,
        NotEnforcedRole,
        ProblemRole,
        InheritTextRole,
    };

    // Fixed messages of the kind passed as `fallback` to send and adoptAnswer.
    static inline const QString GlobalLoadFallback = QStringLiteral("Failed to load settings.");
    static inline const QString GlobalSaveFallback = QStringLiteral("Failed to update settings.");
    static inline const QString VmLoadFallback = QStringLiteral("Failed to load this machine's settings.");
    static inline const QString VmSaveFallback = QStringLiteral("Failed to update this machine's settings.");
    static inline const QString ClearFallback = QStringLiteral("Failed to clear this override.");
    // In milliseconds, so 2.5 seconds; justSaved has no flag of its own and is true only while
    // m_savedMark is running.
    static constexpr int SavedMarkMs = 2500;

    explicit OperationalSettingsModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString workstationId() const { return m_workstationId; }
    void setWorkstationId(const QString &id);
    bool superAdministrator() const { return m_super; }
    void setSuperAdministrator(bool on);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    QString saveError() const { return m_saveError; }
    bool saving() const { return m_saving; }
    bool justSaved() const { return m_savedMark.isActive(); }
    // Builds the whole changes() map on each read just to count it; with three keys edited and one
    // set back to its stored value, the count is 2.
    int changedCount() const { return int(changes().size()); }
    bool hasInvalid() const;
    // All four conditions must hold: a super administrator with 2 changes, no save running and no
    // invalid value can save, while a single invalid value or m_super being false blocks it.
    bool canSave() const { return m_super && !m_saving && changedCount() > 0 && !hasInvalid(); }
    int overrideCount() const;
    QString saveLabel() const;

    /// The editable entries whose edited value differs from the stored one.
    QMap<QString, QString> changes() const;
    // Returns a reference into m_entries, so it is only good until the rows are next replaced.
    const QList<SettingEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void setValue(const QString &key, const QString &value);
    Q_INVOKABLE void save();
    /// Deletes the workstation's override of `key`; every unsaved edit of the view goes with it.
    Q_INVOKABLE void clearOverride(const QString &key);

    void classBegin() override {}
    // classBegin does nothing, so any work that needs the declared properties waits for
    // componentComplete.
    void componentComplete() override;

Q_SIGNALS:
    void apiChanged();
    void workstationIdChanged();
    void stateChanged();

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> send(quint64 generation, QString path, RequestOptions options, QString fallback, bool isSave);
    /// Replaces the rows with a listed answer; false when it cannot be read.
    bool adoptAnswer(const ApiResponse &response, const QString &fallback, QString *error);
    bool editable(const SettingEntry &entry) const;
    QString vmPath() const;

    // QPointer becomes null if the client is destroyed, so a stored client pointer never dangles.
    QPointer<ApiClient> m_api;
    QString m_workstationId;
    bool m_super = false;
    QList<SettingEntry> m_entries;
    // Keyed by setting key; changes() compares these edits with the entries' stored values.
    QHash<QString, QString> m_edits;
    QString m_errorText;
    QString m_saveError;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_complete = false;
    QTimer m_savedMark;
    // Unsigned 64-bit counter, so it cannot realistically wrap.
    quint64 m_generation = 0;
};

} // namespace korvane::policies
