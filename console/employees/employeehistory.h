#pragma once

#include "console/security/auditeventsmodel.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvane::employees {

/// The monitoring-history drawer of one workstation: its first 25 audit events (the shared audit events
/// model), the two counted figures and the events as the drawer lists them.
class EmployeeHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY apiChanged)
    /// The workstation shown; empty closes the drawer and reads nothing.
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY eventsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY eventsChanged)
    /// "…" while loading, else the count.
    Q_PROPERTY(QString sessionsText READ sessionsText NOTIFY eventsChanged)
    Q_PROPERTY(QString deniedText READ deniedText NOTIFY eventsChanged)
    /// `[{title, time, date, source, result, failed}]` in the server's order.
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)

public:
    static constexpr int PageSize = 25;

    explicit EmployeeHistory(QObject *parent = nullptr);

    ApiClient *api() const { return m_events.api(); }
    void setApi(ApiClient *api);
    WorkstationStore *store() const { return m_events.store(); }
    void setStore(WorkstationStore *store);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    bool loading() const;
    QString errorText() const;
    QString sessionsText() const;
    QString deniedText() const;
    QVariantList events() const;
    security::AuditEventsModel *model() { return &m_events; }

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void eventsChanged();

private:
    security::AuditEventsModel m_events;
    QString m_vmId;
};

} // namespace korvane::employees
