#pragma once

#include "console/policies/filterrules.h"
#include "console/policies/findingsmodel.h"
#include "console/policies/monitoringpolicy.h"
#include "console/policies/recordeditor.h"
#include "console/policies/webfilterpolicy.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// "GitHub Guard & controls" of one workstation: six of its monitoring switches (its monitoring policy),
/// and its own website, GitHub and application filter. Lists are edited as text (a comma separates
/// entries too) and compare exactly, entry by entry.
///
/// Both records must load before anything can be edited: a save built on a record that never loaded
/// would send switches or lists the administrator never saw.
class GuardPanelModel : public korvane::policies::RecordEditor {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY workstationIdChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool needsConfirmation READ needsConfirmation NOTIFY stateChanged)
    Q_PROPERTY(bool ownPolicy READ ownPolicy NOTIFY stateChanged)
    Q_PROPERTY(bool maintenanceOn READ maintenanceOn NOTIFY stateChanged)
    Q_PROPERTY(QVariant toggles READ togglesValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant texts READ textsValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant counts READ countsValue NOTIFY stateChanged)
    Q_PROPERTY(korvane::policies::FindingsModel *blockedFindings READ blockedFindings CONSTANT)
    Q_PROPERTY(korvane::policies::FindingsModel *allowedFindings READ allowedFindings CONSTANT)
    Q_PROPERTY(bool hasDomainError READ hasDomainError NOTIFY stateChanged)
    Q_PROPERTY(QString enforcementMode READ enforcementMode WRITE setEnforcementMode NOTIFY stateChanged)
    Q_PROPERTY(bool firmwareBoot READ firmwareBoot WRITE setFirmwareBoot NOTIFY stateChanged)
    Q_PROPERTY(QStringList missingUncoveredSites READ missingUncoveredSites NOTIFY stateChanged)
    Q_PROPERTY(bool tokenConfigured READ tokenConfigured NOTIFY stateChanged)
    Q_PROPERTY(QString tokenStateText READ tokenStateText NOTIFY stateChanged)
    /// From the saved records: the restriction switch and whether the mode is Enforce.
    Q_PROPERTY(bool savedRestriction READ savedRestriction NOTIFY stateChanged)
    Q_PROPERTY(bool savedEnforce READ savedEnforce NOTIFY stateChanged)
    Q_PROPERTY(QString policyPath READ policyPath NOTIFY workstationIdChanged)
    Q_PROPERTY(QString maintenanceConfirmation READ maintenanceConfirmation CONSTANT)

public:
    static inline const QString LoadFallback = QStringLiteral("Failed to load this machine's guard policy.");
    static inline const QString SaveFallback = QStringLiteral("Failed to save the guard policy.");

    /// The six switches the panel edits, in display order.
    static const QStringList &guardToggleKeys();

    explicit GuardPanelModel(QObject *parent = nullptr);

    QString workstationId() const { return m_workstationId; }
    void setWorkstationId(const QString &id);
    bool loaded() const override { return m_policy.has_value() && m_filter.has_value(); }
    bool switchesChanged() const;
    bool filterChanged() const;
    bool dirty() const { return loaded() && (switchesChanged() || filterChanged()); }
    bool canSave() const { return dirty() && !hasDomainError() && !saving(); }
    bool needsConfirmation() const { return switchesChanged() && needsMaintenanceConfirmation(m_toggles); }
    bool ownPolicy() const { return m_policy && m_policy->virtualMachineId == m_workstationId; }
    bool maintenanceOn() const { return m_policy && m_policy->toggles.value(MaintenanceKey); }
    QVariantMap toggles() const;
    QVariant togglesValue() const { return toggles(); }
    QVariantMap texts() const;
    QVariant textsValue() const { return texts(); }
    QVariantMap counts() const;
    QVariant countsValue() const { return counts(); }
    FindingsModel *blockedFindings() const { return m_blockedFindings; }
    FindingsModel *allowedFindings() const { return m_allowedFindings; }
    bool hasDomainError() const { return m_blockedFindings->hasError() || m_allowedFindings->hasError(); }
    QString enforcementMode() const { return m_mode; }
    void setEnforcementMode(const QString &mode);
    bool firmwareBoot() const { return m_firmwareBoot; }
    void setFirmwareBoot(bool on);
    QStringList missingUncoveredSites() const { return m_missingSites; }
    bool tokenConfigured() const { return m_filter && m_filter->tokenConfigured; }
    QString tokenStateText() const { return m_filter ? policies::tokenStateText(*m_filter) : QString(); }
    bool savedRestriction() const { return m_policy && m_policy->toggles.value(QStringLiteral("gitHubAccountRestriction")); }
    bool savedEnforce() const { return m_filter && m_filter->enforcementMode == QStringLiteral("Enforce"); }
    QString policyPath() const;
    QString maintenanceConfirmation() const { return MaintenanceConfirmation; }

    /// The edited filter: the loaded record with the edited lists, mode and firmware flag.
    WebFilterPolicy editedFilter() const;

    Q_INVOKABLE void setToggle(const QString &key, bool on);
    Q_INVOKABLE void setText(const QString &field, const QString &text);
    Q_INVOKABLE void reset();
    // save() sends what changed, in order: the monitoring switches, then the filter. The caller has asked
    // the maintenance confirmation when `needsConfirmation`.
    Q_INVOKABLE void mergeDesktopEmailApps();
    Q_INVOKABLE void blockUncoveredSites();
    Q_INVOKABLE QString desktopEmailTooltip() const { return mergeTooltip(desktopEmailApps()); }
    Q_INVOKABLE void adoptToken(bool configured, const QDateTime &updatedUtc);

Q_SIGNALS:
    void workstationIdChanged();

protected:
    void clearRecord() override;
    bool canLoad() const override { return m_api && !m_workstationId.isEmpty(); }
    void startLoad(quint64 generation) override { load(generation); }
    bool readyToSave() const override { return canSave(); }
    void startSave(quint64 generation) override { runSave(generation); }

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    void adoptPolicy(const MonitoringPolicy &policy);
    void adoptFilter(const WebFilterPolicy &filter);
    // Parses one edited list (entries as given, or parsed from its text) and checks the website lists.
    void setList(const QString &field, const QStringList &entries);

    QString m_workstationId;
    std::optional<MonitoringPolicy> m_policy;
    std::optional<WebFilterPolicy> m_filter;
    Toggles m_toggles;
    QMap<QString, QString> m_texts;
    QMap<QString, QStringList> m_parsed;
    FindingsModel *m_blockedFindings;
    FindingsModel *m_allowedFindings;
    IncrementalDomainCheck m_blockedCheck;
    IncrementalDomainCheck m_allowedCheck;
    QStringList m_missingSites;
    QString m_mode;
    bool m_firmwareBoot = false;
};

} // namespace korvane::policies
