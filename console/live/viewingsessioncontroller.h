#pragma once

#include "console/live/viewingapi.h"
#include "console/net/apiclient.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvane::live {

/// The stream window's viewing session for one workstation: the ticket, its stop and its event log.
/// A new ticket replaces the current session id without stopping the previous session.
class ViewingSessionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the stream window")
    /// "idle", "requesting", "authorized" or "denied".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY stateChanged)

public:
    ViewingSessionController(ApiClient *api, QString vmId, QObject *parent = nullptr);

    void setApi(ApiClient *api) { m_api = api; }
    void setVmId(const QString &vmId) { m_vmId = vmId; }

    QString state() const { return m_state; }
    QString error() const { return m_error; }
    QString sessionId() const { return m_sessionId; }
    const std::optional<StreamTicket> &ticket() const { return m_ticket; }

    void requestTicket(std::optional<QString> displayId, std::optional<QString> qualityMode);
    /// Finishes when the server has answered (failures are ignored).
    QCoro::Task<> stop(QString reason);
    void stopOnUnload(const QString &reason = stopreason::Closed);
    void logEvent(const QString &eventType, std::optional<QJsonObject> metadata = std::nullopt);

Q_SIGNALS:
    void stateChanged();
    /// A new ticket is in `ticket()`.
    void authorized();

private:
    QCoro::Task<> runRequest(quint64 request, std::optional<QString> displayId, std::optional<QString> qualityMode);
    void setState(const QString &state);

    QPointer<ApiClient> m_api;
    QString m_vmId;
    QString m_state = QStringLiteral("idle");
    QString m_error;
    QString m_sessionId;
    std::optional<StreamTicket> m_ticket;
    quint64 m_request = 0;
    /// Set by a stop: a ticket still on its way is then stopped with this reason when it arrives.
    QString m_stoppedWith;
};

} // namespace korvane::live
