#pragma once

#include "console/security/pagedlistmodel.h"

#include "console/workstations/workstationstore.h"

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvane::security {

/// Audit events from GET /api/audit-events, a page at a time: for the logs (every workstation), one
/// workstation's page (`virtualMachineId`, page size 10) or an employee's history (page size 25).
/// Actor and workstation names come from `actorNames` and the store; unknown ids show their first 8
/// characters.
class AuditEventsModel : public korvane::security::PagedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString virtualMachineId READ virtualMachineId WRITE setVirtualMachineId NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString actorId READ actorId WRITE setActorId NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString eventType READ eventType WRITE setEventType NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString fromUtc READ fromUtc WRITE setFromUtc NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString toUtc READ toUtc WRITE setToUtc NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterPropertiesChanged)
    Q_PROPERTY(QVariantMap actorNames READ actorNames WRITE setActorNames NOTIFY namesChanged)
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY namesChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    static constexpr int DefaultPageSize = 25;
    static inline const QString Fallback = QStringLiteral("Failed to load audit events.");

    enum Role {
        TimestampRole = FirstCustomRole,
        EventLabelRole,
        ActorRole,
        VmRole,
        SourceRole,
        ResultRole,
        ResultToneRole,
    };

    explicit AuditEventsModel(QObject *parent = nullptr);

    QString virtualMachineId() const { return m_vmId; }
    void setVirtualMachineId(const QString &id);
    QString actorId() const { return m_actorId; }
    void setActorId(const QString &id);
    QString eventType() const { return m_eventType; }
    void setEventType(const QString &type);
    QString fromUtc() const { return m_fromUtc; }
    void setFromUtc(const QString &time);
    QString toUtc() const { return m_toUtc; }
    void setToUtc(const QString &time);
    QString search() const { return m_search; }
    /// The applied search, trimmed.
    void setSearch(const QString &text);
    QVariantMap actorNames() const { return m_actorNames; }
    void setActorNames(const QVariantMap &names);
    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    /// "Page {page} of {pages} · {totalCount} total".
    QString footerText() const;
    /// Nothing is read until the model is active (set it once every filter is in place).
    bool active() const { return m_active; }
    void setActive(bool active);

    /// The query of the current page: each filter only when set, in the server's documented order.
    QString requestPath() const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void filterPropertiesChanged();
    void namesChanged();
    void footerChanged();
    void activeChanged();

protected:
    QString loadFallback() const override { return Fallback; }
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    void setFilter(QString &member, const QString &value);
    void namesUpdated();

    QString m_vmId;
    QString m_actorId;
    QString m_eventType;
    QString m_fromUtc;
    QString m_toUtc;
    QString m_search;
    QVariantMap m_actorNames;
    QPointer<WorkstationStore> m_store;
    bool m_active = false;
};

/// An id as the table shows it when its name is not known: its first 8 characters; "—" for none.
QString shortId(const QString &id);
/// A server time in UTC as "yyyy-MM-dd HH:mm:ss"; the text as it came when it cannot be read.
QString utcTimestamp(const QString &serverTime);

} // namespace korvane::security
