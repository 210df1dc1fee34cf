#pragma once

#include "console/net/apiclient.h"
#include "console/net/apiresponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

/// The server calls of a viewing session: the stream ticket, the stop (and the keep-alive stop sent
/// while a window goes away), the session's event log and the quality change.
namespace korvane::live {

struct IceServerEntry {
    QString urls;
    std::optional<QString> username;
    std::optional<QString> credential;
};

/// The quality the server applied; `maxWidth` 0 is the source's own size.
struct AppliedQuality {
    QString profile;
    int maxWidth = 0;
    int maxHeight = 0;
    int targetFps = 0;
    static std::optional<AppliedQuality> fromJson(const QJsonValue &value);
    QVariantMap toVariant() const;
    bool operator==(const AppliedQuality &) const = default;
};

struct StreamTicket {
    QString viewingSessionId;
    QString token;
    QList<IceServerEntry> iceServers;
    bool audioPermitted = false;
    bool remoteControlPermitted = false;
    bool microphonePermitted = false;
    bool twoWayChat = false;
    std::optional<AppliedQuality> appliedQuality;
    static StreamTicket fromJson(const QJsonObject &object);
};

template <typename T> struct CallResult {
    std::optional<T> value;
    QString error;
    bool ok() const { return value.has_value(); }
};

namespace stopreason {
inline const QString TileClosed = QStringLiteral("TileClosed");
inline const QString AutoReconnect = QStringLiteral("AutoReconnect");
inline const QString StreamFailed = QStringLiteral("StreamFailed");
inline const QString Closed = QStringLiteral("Closed");
inline const QString Explicit = QStringLiteral("Explicit");
} // namespace stopreason

inline const QString TicketFallback = QStringLiteral("Not authorized to view this VM.");
inline const QString StopFallback = QStringLiteral("Failed to stop viewing session.");
inline const QString QualityFallback = QStringLiteral("Failed to change stream quality.");

/// The quality modes, smallest first.
const QStringList &qualityModes();

QCoro::Task<CallResult<StreamTicket>> requestStreamTicket(ApiClient *api, QString vmId,
                                                         std::optional<QString> displayId,
                                                         std::optional<QString> qualityMode);
/// True when the server took the stop (any 2xx, 204 included); the error text otherwise.
QCoro::Task<CallResult<bool>> stopViewingSession(ApiClient *api, QString sessionId, std::optional<QString> reason);
/// Failures only reach the diagnostic log.
QCoro::Task<> logViewingSessionEvent(ApiClient *api, QString sessionId, QString eventType,
                                     std::optional<QJsonObject> metadata);
QCoro::Task<CallResult<AppliedQuality>> changeStreamQuality(ApiClient *api, QString sessionId, QString mode);

/// The stop sent while a window or the program goes away: straight to the network (no refresh and
/// retry), with the bearer token when one is held, never reporting an error. The request is tracked
/// so that the program waits for it before it quits.
void sendKeepAliveStop(ApiClient *api, const QString &sessionId, const QString &reason = stopreason::Closed);
/// Waits up to `timeoutMs` for keep-alive stops still on their way; the program calls it on quit.
void flushKeepAliveStops(int timeoutMs = 2000);
int pendingKeepAliveStops();

} // namespace korvane::live
