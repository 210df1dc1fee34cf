#pragma once

#include "console/policies/recordeditor.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// The GitHub accounts approved on one workstation, and whether its guard is old enough to use them.
class ApprovedAccountsModel : public korvane::policies::RecordEditor {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY workstationIdChanged)
    Q_PROPERTY(QStringList logins READ logins NOTIFY stateChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
    Q_PROPERTY(bool savedListEmpty READ savedListEmpty NOTIFY stateChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY stateChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY stateChanged)
    /// The guard reported and holds no account count: it predates approved accounts.
    Q_PROPERTY(bool olderGuard READ olderGuard NOTIFY stateChanged)

public:
    static inline const QString LoadFallback = QStringLiteral("Failed to load this machine's approved GitHub accounts.");
    static inline const QString SaveFallback = QStringLiteral("Failed to save the approved GitHub accounts.");

    explicit ApprovedAccountsModel(QObject *parent = nullptr);

    QString workstationId() const { return m_workstationId; }
    void setWorkstationId(const QString &id);
    QStringList logins() const { return m_logins; }
    bool loaded() const override { return m_base.has_value(); }
    bool dirty() const { return m_base && m_logins != *m_base; }
    bool savedListEmpty() const { return m_base && m_base->isEmpty(); }
    QStringList warnings() const { return m_warnings; }
    QString countText() const;
    bool olderGuard() const { return m_olderGuard; }

    /// Adds a typed login; the reason it was refused, or empty when it was added.
    Q_INVOKABLE QString add(const QString &typed);
    Q_INVOKABLE void remove(int index);
    /// Whether saving must first ask: an empty list while the restriction is on in Enforce.
    Q_INVOKABLE bool needsEmptyConfirmation(bool restrictionOn, bool enforce) const
    {
        return m_logins.isEmpty() && restrictionOn && enforce;
    }

Q_SIGNALS:
    void workstationIdChanged();

protected:
    void clearRecord() override;
    bool canLoad() const override { return m_api && !m_workstationId.isEmpty(); }
    void startLoad(quint64 generation) override;
    bool readyToSave() const override { return dirty(); }
    void startSave(quint64 generation) override { runSave(generation); }

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> loadGuard(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    QString basePath() const;

    QString m_workstationId;
    std::optional<QStringList> m_base;
    QStringList m_logins;
    int m_version = 0;
    QStringList m_warnings;
    bool m_olderGuard = false;
};

} // namespace korvane::policies
