#pragma once

#include "console/net/apiclient.h"
#include "console/policies/monitoringpolicy.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// Edits one monitoring policy: the global one (empty `workstationId`) or one workstation's effective
/// policy. Holds the loaded record (base) and a working copy of its switches; saving sends all 19.
///
/// Answers for a scope no longer shown, or for an earlier load, are dropped.
class MonitoringPolicyEditor : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY workstationIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY stateChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
    Q_PROPERTY(int version READ version NOTIFY stateChanged)
    Q_PROPERTY(bool ownPolicy READ ownPolicy NOTIFY stateChanged)
    Q_PROPERTY(QString recordNote READ recordNote NOTIFY stateChanged)
    Q_PROPERTY(QVariant toggles READ togglesValue NOTIFY stateChanged)
    Q_PROPERTY(int capabilityCount READ capabilityCount NOTIFY stateChanged)
    Q_PROPERTY(bool maintenanceOn READ maintenanceOn NOTIFY stateChanged)
    Q_PROPERTY(bool needsConfirmation READ needsConfirmation NOTIFY stateChanged)
    Q_PROPERTY(QString maintenanceConfirmation READ maintenanceConfirmation CONSTANT)

public:
    static inline const QString GlobalLoadFallback = QStringLiteral("Failed to load monitoring policy.");
    static inline const QString GlobalSaveFallback = QStringLiteral("Failed to update monitoring policy.");
    static inline const QString VmLoadFallback = QStringLiteral("Failed to load this VM's policy.");
    static inline const QString VmSaveFallback = QStringLiteral("Failed to update this VM's policy.");

    explicit MonitoringPolicyEditor(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString workstationId() const { return m_workstationId; }
    void setWorkstationId(const QString &id);

    bool loading() const { return m_loading; }
    bool loaded() const { return m_base.has_value(); }
    QString errorText() const { return m_errorText; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    QString saveError() const { return m_saveError; }
    bool dirty() const;
    int version() const { return m_base ? m_base->version : 0; }
    /// The workstation has its own policy: the record is the workstation's, not the global one.
    bool ownPolicy() const;
    /// " Version 3 · updated {local time}." or " Not yet customised — showing built-in defaults."
    QString recordNote() const;
    QVariantMap toggles() const;
    QVariant togglesValue() const { return toggles(); }
    int capabilityCount() const { return policies::capabilityCount(m_working); }
    bool maintenanceOn() const { return m_working.value(MaintenanceKey); }
    bool needsConfirmation() const { return needsMaintenanceConfirmation(m_working); }
    QString maintenanceConfirmation() const { return MaintenanceConfirmation; }

    const std::optional<MonitoringPolicy> &base() const { return m_base; }
    const Toggles &working() const { return m_working; }

    /// The switches as the editors lay them out: [{title, toggles: [{key, label, description, sensitive}]}].
    Q_INVOKABLE QVariantList groups() const;
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setToggle(const QString &key, bool on);
    Q_INVOKABLE void reset();
    /// Saves the working copy; the caller has asked the maintenance confirmation when it is needed.
    Q_INVOKABLE void save();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void apiChanged();
    void workstationIdChanged();
    void stateChanged();
    /// A save answered; `base` is the new record.
    void savedPolicy();

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    void adopt(const MonitoringPolicy &policy);

    QPointer<ApiClient> m_api;
    QString m_workstationId;
    std::optional<MonitoringPolicy> m_base;
    Toggles m_working;
    QString m_errorText;
    QString m_saveError;
    bool m_loading = false;
    bool m_saving = false;
    bool m_saved = false;
    bool m_complete = false;
    quint64 m_generation = 0;
};

} // namespace korvane::policies
