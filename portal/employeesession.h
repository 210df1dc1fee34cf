#pragma once

#include "console/core/windowstore.h"
#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QHttpMultiPart;

namespace korvane::portal {

/// The employee's side of the server: the bearer token kept in the window's store under
/// `korvanepro.employee.token`, the client header, and no cookies in either direction (the
/// administrators' cookies share the network manager but never travel with an employee call).
/// There is no refresh: any 401 removes the token and announces the expiry.
class EmployeeSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::WindowStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)

public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    /// Takes a body's bytes as they arrive (the answer then holds none); false stops the call.
    using Sink = std::function<bool(const QByteArray &chunk)>;

    explicit EmployeeSession(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WindowStore *store() const { return m_store; }
    void setStore(WindowStore *store);
    bool signedIn() const;

    void storeToken(const QString &token);
    void forgetToken();

    /// A call as the signed-in employee: JSON body when given. A 401 forgets the token.
    QCoro::Task<ApiResponse> request(QString method, QString path, std::optional<QByteArray> jsonBody = std::nullopt);
    /// A multipart POST as the signed-in employee; `parts` is owned by the call. Upload progress is
    /// reported as bytes arrive at the server.
    QCoro::Task<ApiResponse> postMultipart(QString path, QHttpMultiPart *parts, Progress progress = {});
    /// A GET whose body is reported as it arrives (downloads).
    QCoro::Task<ApiResponse> download(QString path, Progress progress = {}, Sink sink = {});
    /// A call before sign-in (no token), with or without the client header.
    QCoro::Task<ApiResponse> anonymous(QString path, QByteArray jsonBody, bool clientHeader);

Q_SIGNALS:
    void apiChanged();
    void storeChanged();
    void signedInChanged();
    /// The server refused the token (401); it is gone.
    void expired();

private:
    QCoro::Task<ApiResponse> send(QString method, QString path, std::optional<QByteArray> jsonBody,
                                  QHttpMultiPart *parts, Progress upload, Progress download, Sink sink,
                                  bool withToken, bool clientHeader);

    QPointer<ApiClient> m_api;
    QPointer<WindowStore> m_store;
};

} // namespace korvane::portal
