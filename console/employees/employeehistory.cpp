/*
 * Wraps one audit-events model as the history drawer for a single workstation. Setting the VM id
 * restarts the model's query. Each change in the model's loading, error or refresh state is
 * forwarded as eventsChanged, so every drawer property is read again at the same moment. The
 * counts and event rows are derived on each read from the model's current items through the
 * employee rules. They hold back real values while a load is pending or has failed.
 */
#include "console/employees/employeehistory.h"

#include "console/employees/employeerules.h"
#include "console/ui/formats.h"

namespace korvane::employees {

EmployeeHistory::EmployeeHistory(QObject *parent) : QObject(parent)
{
    // Set in the constructor, before any query, because the model only becomes active once a
    // non-empty VM id arrives.
    m_events.setPageSize(PageSize);
    // All three model signals map to the one eventsChanged, which notifies every derived property
    // at once.
    for (auto signal : {&ServerListModel::loadingChanged, &ServerListModel::errorTextChanged,
                        &ServerListModel::refreshed}) {
        connect(&m_events, signal, this, &EmployeeHistory::eventsChanged);
    }
}

void EmployeeHistory::setApi(ApiClient *api)
{
    if (m_events.api() == api)
        return;
    m_events.setApi(api);
    Q_EMIT apiChanged();
}

void EmployeeHistory::setStore(WorkstationStore *store)
{
    if (m_events.store() == store)
        return;
    m_events.setStore(store);
    Q_EMIT apiChanged();
}

void EmployeeHistory::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    // The model is switched off before the id changes and switched back on only for a non-empty
    // id, so an empty id leaves it inactive and each new id starts from an inactive model.
    m_events.setActive(false);
    m_events.setVirtualMachineId(id);
    if (!id.isEmpty())
        m_events.setActive(true);
    Q_EMIT vmIdChanged();
    // Emitted here as well because loading() depends on m_vmId, which the model's own signals do
    // not track.
    Q_EMIT eventsChanged();
}

bool EmployeeHistory::loading() const
{
    // True from the moment an id is set until the first load ends, that is, while fetching, or
    // while not yet loaded with no error. An empty id is never loading, and an error ends loading
    // even though nothing loaded.
    return !m_vmId.isEmpty() && (m_events.loading() || (!m_events.loaded() && m_events.errorText().isEmpty()));
}

QString EmployeeHistory::errorText() const
{
    return m_events.errorText();
}

QString EmployeeHistory::sessionsText() const
{
    return loading() ? QStringLiteral("…") : QString::number(historyCountsOf(m_events.items()).sessionsStarted);
}

QString EmployeeHistory::deniedText() const
{
    return loading() ? QStringLiteral("…") : QString::number(historyCountsOf(m_events.items()).deniedAttempts);
}

QVariantList EmployeeHistory::events() const
{
    QVariantList list;
    // Rows appear only once a load has finished without error.
    if (loading() || !m_events.errorText().isEmpty())
        return list;
    for (const QJsonObject &event : m_events.items()) {
        // Server strings are capped by boundedText at 40, 100 and 200 characters. Any result other
        // than exactly "Success", including a missing one, marks the row failed.
        const QString result = boundedText(event.value(QStringLiteral("result")).toString(), 40);
        const QString when = event.value(QStringLiteral("utcTimestamp")).toString();
        const QString source = boundedText(event.value(QStringLiteral("sourceAddress")).toString(), 100);
        list.append(QVariantMap{
            {QStringLiteral("title"),
             boundedText(historyEventTitle(event.value(QStringLiteral("eventType")).toString()), 200)},
            {QStringLiteral("time"), format::time(when)},
            {QStringLiteral("date"), format::date(when)},
            {QStringLiteral("source"), source.isEmpty() ? format::unknown() : source},
            {QStringLiteral("result"), result},
            {QStringLiteral("failed"), result != QLatin1String("Success")},
        });
    }
    return list;
}

} // namespace korvane::employees
