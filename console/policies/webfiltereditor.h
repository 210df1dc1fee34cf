#pragma once

#include "console/policies/filterrules.h"
#include "console/policies/findingsmodel.h"
#include "console/policies/recordeditor.h"
#include "console/policies/webfilterpolicy.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// The global "Website & GitHub filter" panel: the loaded record, the lists edited as text (one entry per
/// line), the domain findings, and what the guards report. Dirty compares lists as sets of lower-cased
/// entries, so reordering or changing case is no edit here.
class WebFilterEditor : public korvane::policies::RecordEditor {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    /// The six lists as edited text, by field name.
    Q_PROPERTY(QVariant texts READ textsValue NOTIFY stateChanged)
    /// The number of entries of each edited list, by field name.
    Q_PROPERTY(QVariant counts READ countsValue NOTIFY stateChanged)
    Q_PROPERTY(QString enforcementMode READ enforcementMode WRITE setEnforcementMode NOTIFY stateChanged)
    Q_PROPERTY(bool firmwareBoot READ firmwareBoot WRITE setFirmwareBoot NOTIFY stateChanged)
    /// Findings under the blocked and allowed lists.
    Q_PROPERTY(korvane::policies::FindingsModel *blockedFindings READ blockedFindings CONSTANT)
    Q_PROPERTY(korvane::policies::FindingsModel *allowedFindings READ allowedFindings CONSTANT)
    Q_PROPERTY(bool hasDomainError READ hasDomainError NOTIFY stateChanged)
    Q_PROPERTY(QStringList missingUncoveredSites READ missingUncoveredSites NOTIFY stateChanged)
    Q_PROPERTY(bool tokenConfigured READ tokenConfigured NOTIFY stateChanged)
    Q_PROPERTY(QString tokenStateText READ tokenStateText NOTIFY stateChanged)
    Q_PROPERTY(QStringList guardLines READ guardLines NOTIFY guardsChanged)
    Q_PROPERTY(bool guardAttention READ guardAttention NOTIFY guardsChanged)
    Q_PROPERTY(bool guardsLoaded READ guardsLoaded NOTIFY guardsChanged)

public:
    static inline const QString Path = QStringLiteral("/api/web-filter-policies/global");
    static inline const QString LoadFallback = QStringLiteral("Failed to load the website filter.");
    static inline const QString SaveFallback = QStringLiteral("Failed to update the website filter.");
    static inline const QString GuardsFallback = QStringLiteral("Failed to load guard status.");

    explicit WebFilterEditor(QObject *parent = nullptr);

    bool loaded() const override { return m_base.has_value(); }
    bool dirty() const { return m_dirty; }
    bool canSave() const { return dirty() && !hasDomainError() && !saving(); }
    QVariantMap texts() const;
    QVariant textsValue() const { return texts(); }
    QVariantMap counts() const;
    QVariant countsValue() const { return counts(); }
    QString enforcementMode() const { return m_mode; }
    void setEnforcementMode(const QString &mode);
    bool firmwareBoot() const { return m_firmwareBoot; }
    void setFirmwareBoot(bool on);
    FindingsModel *blockedFindings() const { return m_blockedFindings; }
    FindingsModel *allowedFindings() const { return m_allowedFindings; }
    bool hasDomainError() const { return m_blockedFindings->hasError() || m_allowedFindings->hasError(); }
    QStringList missingUncoveredSites() const { return m_missingSites; }
    bool tokenConfigured() const { return m_base && m_base->tokenConfigured; }
    QString tokenStateText() const { return m_base ? policies::tokenStateText(*m_base) : QString(); }
    QStringList guardLines() const { return m_guards.lines; }
    bool guardAttention() const { return m_guards.attention; }
    bool guardsLoaded() const { return m_guardsLoaded; }

    /// The edited record: the base with the edited lists, mode and firmware flag.
    WebFilterPolicy edited() const;
    /// Replaces the loaded record and the working copy (what a load does).
    void adopt(const WebFilterPolicy &policy);

    Q_INVOKABLE void setText(const QString &field, const QString &text);
    /// Entries of an edited list.
    Q_INVOKABLE int count(const QString &field) const;
    Q_INVOKABLE void reset();
    Q_INVOKABLE void mergeDesktopEmailApps();
    Q_INVOKABLE void blockUncoveredSites();
    Q_INVOKABLE QString desktopEmailTooltip() const { return mergeTooltip(desktopEmailApps()); }
    /// A token call answered: the record's token state changes, nothing else.
    Q_INVOKABLE void adoptToken(bool configured, const QDateTime &updatedUtc);

Q_SIGNALS:
    void guardsChanged();

protected:
    void clearRecord() override;
    void startLoad(quint64 generation) override;
    bool readyToSave() const override { return canSave(); }
    void startSave(quint64 generation) override { runSave(generation); }

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> loadGuards(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    void edit();
    // Parses one edited list again, checks it (website lists) and compares it with the loaded record.
    void refresh(const QString &field);
    void refreshDirty();
    void clearLists();

    std::optional<WebFilterPolicy> m_base;
    QMap<QString, QString> m_texts;
    QMap<QString, QStringList> m_parsed;
    QMap<QString, IncrementalSetComparison> m_comparisons; // each edited list against the loaded one
    QMap<QString, bool> m_listDiffers;
    FindingsModel *m_blockedFindings;
    FindingsModel *m_allowedFindings;
    IncrementalDomainCheck m_blockedCheck;
    IncrementalDomainCheck m_allowedCheck;
    QStringList m_missingSites;
    bool m_dirty = false;
    QString m_mode;
    bool m_firmwareBoot = false;
    GuardSummary m_guards;
    bool m_guardsLoaded = false;
    quint64 m_guardGeneration = 0;
};

} // namespace korvane::policies
