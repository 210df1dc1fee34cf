#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane::workstations {

/// The UNINSTALL PASSWORD block (Super Administrators): the password the agent asks for before it can
/// be removed. Read once per block; masked until revealed; saved trimmed; cleared with null. The
/// password lives only here while the block shows, is dropped with it and at sign-out, and is never
/// logged.
class UninstallPasswordModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged REQUIRED)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool isSet READ isSet NOTIFY stateChanged)
    Q_PROPERTY(bool revealed READ revealed NOTIFY stateChanged)
    /// The masked password, or the password itself while revealed; empty when none is set.
    Q_PROPERTY(QString shownText READ shownText NOTIFY stateChanged)
    /// "Could not load the uninstall password." after a failed read; empty otherwise.
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    static inline const QString LoadFailed = QStringLiteral("Could not load the uninstall password.");
    static inline const QString SaveFallback = QStringLiteral("Failed to update the uninstall password.");
    static inline const QString SaveUnreached = QStringLiteral("Could not save the uninstall password.");

    explicit UninstallPasswordModel(QObject *parent = nullptr);
    ~UninstallPasswordModel() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);

    bool loaded() const { return m_loaded; }
    bool isSet() const { return m_password.has_value(); }
    bool revealed() const { return m_revealed; }
    QString shownText() const;
    QString loadError() const { return m_loadError; }
    bool editing() const { return m_editing; }
    bool saving() const { return m_saving; }
    QString errorText() const { return m_error; }

    /// Reads the password the first time; later calls do nothing, a failed read included.
    Q_INVOKABLE void load();
    Q_INVOKABLE void toggleReveal();
    /// The text the editor starts with: the current password (the editor masks it until revealed).
    Q_INVOKABLE QString editorText() const { return m_password.value_or(QString()); }
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void cancelEditing();
    Q_INVOKABLE bool canSave(const QString &text) const;
    /// Sends the trimmed text.
    Q_INVOKABLE void save(const QString &text);
    /// Removes the password (sends null).
    Q_INVOKABLE void clear();
    Q_INVOKABLE void copy() const;
    /// Drops the password and the read (the block closed, or the sign-in ended).
    void forget();

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void stateChanged();

private:
    QCoro::Task<> read(QString path, quint64 generation);
    QCoro::Task<> write(QString path, std::optional<QString> password, quint64 generation);
    QString path() const;

    QPointer<ApiClient> m_api;
    QMetaObject::Connection m_signOutWatch;
    QString m_vmId;
    bool m_loadStarted = false;
    bool m_loaded = false;
    std::optional<QString> m_password;
    bool m_revealed = false;
    QString m_loadError;
    bool m_editing = false;
    bool m_saving = false;
    QString m_error;
    quint64 m_generation = 0;
};

} // namespace korvane::workstations
