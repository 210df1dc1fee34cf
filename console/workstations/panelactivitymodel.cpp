/*
 * Lists one workstation's audit events as rows with title, detail, time and failed roles by
 * overriding ServerListModel's hooks. requestPath asks for that VM's events. readItems requires an
 * items array whose entries carry an id. roleData maps each event to its role values.
 */
#include "console/workstations/panelactivitymodel.h"

#include "console/ui/formats.h"

#include <QUrl>

namespace korvane {

PanelActivityModel::PanelActivityModel(QObject *parent) : ServerListModel(parent) {}

void PanelActivityModel::setVmId(const QString &id)
{
    // Setting the same id returns early, so it neither resets the list nor emits vmIdChanged.
    if (m_vmId == id)
        return;
    m_vmId = id;
    invalidate();
    clearItems();
    Q_EMIT vmIdChanged();
}

QHash<int, QByteArray> PanelActivityModel::roleNames() const
{
    QHash<int, QByteArray> names = ServerListModel::roleNames();
    names.insert(TitleRole, QByteArrayLiteral("title"));
    names.insert(DetailRole, QByteArrayLiteral("detail"));
    names.insert(TimeRole, QByteArrayLiteral("time"));
    names.insert(FailedRole, QByteArrayLiteral("failed"));
    return names;
}

QString PanelActivityModel::requestPath() const
{
    // Encoded whole, so an id cannot add parameters of its own.
    return QStringLiteral("/api/audit-events?virtualMachineId=%1&pageSize=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_vmId)))
        .arg(PageSize);
}

JsonRead<QJsonArray> PanelActivityModel::readItems(const ApiResponse &response) const
{
    return readArray(response, LoadFallback, QStringLiteral("items"), {QStringLiteral("id")});
}

QVariant PanelActivityModel::roleData(const QJsonObject &item, int role) const
{
    const auto text = [&item](const char *name) {
        // Every text role is cut by boundedText at 200 characters.
        return boundedText(item.value(QLatin1String(name)).toString(), 200);
    };
    switch (role) {
    case TitleRole: {
        const QString type = text("eventType");
        return type.isEmpty() ? QStringLiteral("Event") : type;
    }
    case DetailRole: {
        const QString address = text("sourceAddress");
        return address.isEmpty() ? text("result") : text("result") + QStringLiteral(" · ") + address;
    }
    case TimeRole: {
        return format::time(item.value(QLatin1String("utcTimestamp")).toString());
    }
    case FailedRole:
        // Any result other than exactly "Success", including a missing one, marks the row failed.
        return item.value(QLatin1String("result")).toString() != QLatin1String("Success");
    default:
        return {};
    }
}

} // namespace korvane
