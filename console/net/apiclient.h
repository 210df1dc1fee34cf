#pragma once

#include "console/net/apiresponse.h"
#include "console/net/serversettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace korvane {

class LocalSettings;
class PersistentCookieJar;
class RefreshFlight;
class SecretStore;

/// How one shared token refresh ended.
struct TokenRefreshResult {
    enum Outcome { Refreshed, Refused, Unreachable };
    Outcome outcome = Refused;
    QString networkError;
};

/// What a call sends besides its path.
struct RequestOptions {
    QByteArray method = QByteArrayLiteral("GET");
    QList<QPair<QByteArray, QByteArray>> headers;
    /// Sent as JSON unless a `Content-Type` header says otherwise (multipart bodies carry their own).
    std::optional<QByteArray> body;
    /// The client header goes with every call except the few the server expects without it (single
    /// sign-on discovery and start, employee registration and password reset).
    bool clientHeader = true;
};

/// Where the body of a streamed call goes while it arrives.
struct StreamSink {
    /// Takes each part of a 2xx body as it arrives; false stops the call (it then ends with
    /// `networkError`). Error bodies never reach the sink: they are read whole into the response.
    std::function<bool(const QByteArray &)> write;
    /// Bytes of the body received so far and the announced length (-1 when the server gave none).
    std::function<void(qint64 received, qint64 total)> progress;
};

/// Stops a streamed call from outside (the user's "Cancel"); the call then ends with `networkError`.
class StreamCancel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

/// The signed-in administrator's client: one network manager with the cookie jar, the in-memory access
/// token, the request wrapper that hides token expiry, and the session hint kept between starts.
///
/// One per process. Handed to view-models; never a global.
class ApiClient : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The API client is created by the host")

public:
    static inline const QByteArray ClientHeader = QByteArrayLiteral("X-KorvaneTeam-Client");
    static inline const QByteArray ClientName = QByteArrayLiteral("admin-web (web)");
    static inline const QString RefreshPath = QStringLiteral("/api/auth/refresh");

    /// `settings` and `secrets` may be null (no session hint; cookies in memory only). Both must outlive
    /// the client.
    ApiClient(ServerSettings server, LocalSettings *settings, SecretStore *secrets,
              QObject *parent = nullptr);
    ~ApiClient() override;

    const ServerSettings &server() const { return m_server; }
    /// The manager every admin call goes through; the hub client shares it (and its cookies).
    QNetworkAccessManager *network() const { return m_network; }

    /// Reads the server's persistent cookies back from the credential store. Await before the first call.
    QCoro::Task<> restoreCookies();

    /// Sends one call with the client header, the bearer token and cookies. On 401 (when `retry` is set
    /// and this is not the refresh call) it refreshes the token once, shared with every other call that
    /// is waiting, and repeats the call. Never throws: an unreachable server gives `networkError`.
    QCoro::Task<ApiResponse> apiRequest(QString path, RequestOptions options = {}, bool retry = true);

    /// `apiRequest` for large downloads: the same header, bearer token, cookies and shared refresh, but
    /// a 2xx body goes to `sink` as it arrives and is not kept. The response then has an empty body; it
    /// carries `networkError` when the transfer broke off, fell short of its Content-Length, was
    /// cancelled or was refused by the sink. Other statuses come back with their body read whole.
    QCoro::Task<ApiResponse> apiRequestStreamed(QString path, RequestOptions options, StreamSink sink,
                                                QPointer<StreamCancel> cancel = {}, bool retry = true);

    /// Gets a new access token from the refresh cookie; one refresh at a time in the whole process.
    QCoro::Task<bool> refreshAccessToken();

    void setAccessToken(std::optional<QString> token);
    std::optional<QString> accessToken() const { return m_accessToken; }

    /// Called when a refresh fails inside `apiRequest`: the sign-in has ended.
    void setSignOutCallback(std::function<void()> callback);

    void markHadSession();
    void clearHadSession();
    bool hadSession() const;

    std::optional<QString> currentRole() const;
    std::optional<QString> currentSubject() const;

    /// A plain request to the server with the client header, cookies and no bearer token (sign-in
    /// calls); the answer is read in full.
    QCoro::Task<ApiResponse> send(QString path, RequestOptions options, bool withBearer);

Q_SIGNALS:
    void accessTokenChanged();

private:
    /// What a call that met a 401 does next: repeat with the new token, or return (the answer as it
    /// was, or `unreachable` when the refresh could not reach the server).
    struct AfterUnauthorized {
        bool repeat = false;
        QString unreachable;
    };
    QCoro::Task<AfterUnauthorized> afterUnauthorized(std::optional<QString> sentWith);
    QNetworkRequest buildRequest(const QString &path, const RequestOptions &options, bool withBearer) const;
    QCoro::Task<ApiResponse> sendStreamed(QString path, RequestOptions options, StreamSink sink,
                                          QPointer<StreamCancel> cancel);
    QCoro::Task<TokenRefreshResult> sharedRefresh();
    QCoro::Task<TokenRefreshResult> performRefresh();
    QCoro::Task<> startRefresh(QPointer<RefreshFlight> flight);

    ServerSettings m_server;
    QPointer<LocalSettings> m_settings;
    PersistentCookieJar *m_cookies;
    QNetworkAccessManager *m_network;
    std::optional<QString> m_accessToken;
    std::function<void()> m_signOut;
    QPointer<RefreshFlight> m_refresh;
};

} // namespace korvane
