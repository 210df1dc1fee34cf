#pragma once

#include "console/policies/monitoringpolicy.h"
#include "console/policies/recordeditor.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// Edits one monitoring policy: the global one (empty `workstationId`) or one workstation's effective
/// policy. Holds the loaded record (base) and a working copy of its switches; saving sends all 19.
///
/// Answers for a scope no longer shown, or for an earlier load, are dropped.
class MonitoringPolicyEditor : public korvane::policies::RecordEditor {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY workstationIdChanged)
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

    QString workstationId() const { return m_workstationId; }
    void setWorkstationId(const QString &id);

    bool loaded() const override { return m_base.has_value(); }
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
    Q_INVOKABLE void setToggle(const QString &key, bool on);
    Q_INVOKABLE void reset();
    // save() sends the working copy; the caller has asked the maintenance confirmation when it is needed.

Q_SIGNALS:
    void workstationIdChanged();
    /// A save answered; `base` is the new record.
    void savedPolicy();

protected:
    void clearRecord() override;
    void startLoad(quint64 generation) override { load(generation); }
    bool readyToSave() const override { return dirty(); }
    void startSave(quint64 generation) override { runSave(generation); }

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    void adopt(const MonitoringPolicy &policy);

    QString m_workstationId;
    std::optional<MonitoringPolicy> m_base;
    Toggles m_working;
};

} // namespace korvane::policies
