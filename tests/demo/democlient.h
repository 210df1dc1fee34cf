/*
 * Test helpers that talk HTTP to an in-process DemoServer. DemoClient sends each request through
 * its own QNetworkAccessManager and blocks in a local event loop until the reply finishes or a
 * timeout passes. It packs status, body and headers into an Answer whose accessors parse the body
 * as JSON. The manager's cookie jar persists across calls, so a cookie set by a sign-in stays with
 * that client for later requests. accessToken and startServer wrap common setup: signing in a
 * seeded account, and starting a quiet server that aborts the test run if it cannot start.
 */
#pragma once

// A plain HTTP client for the demo server tests: one cookie jar per client, like one browser.

#include "demo/demoserver.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace korvane::demo::test {

// status stays 0 when no HTTP status arrived, as on a timeout or a failed connection.
struct Answer {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // A body that is not a JSON object yields an empty object, so lookups on it simply miss.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
    QString message() const { return json().value(QStringLiteral("message")).toString(); }
    // Names compare case-insensitively, as HTTP header names do. The first match wins, and an
    // absent header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
};

class DemoClient {
public:
    explicit DemoClient(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

    Answer send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        // A manual redirect policy keeps 3xx answers visible to tests instead of following them.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Only non-empty bodies are labelled as JSON; a GET or an empty POST goes without a
        // content type.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The 10 s timer ends the wait even if the reply never finishes. The reply is then read as
        // it stands, so a hung request shows up as status 0 instead of blocking the test.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.headers = reply->rawHeaderPairs();
        // Deletion is deferred, and every field has already been copied into the answer.
        reply->deleteLater();
        return answer;
    }

    Answer post(const QString &path, const QJsonObject &body,
                const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }
    Answer get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return send("GET", path, {}, headers);
    }
    Answer getWithToken(const QString &path, const QByteArray &token)
    {
        return get(path, {{"Authorization", "Bearer " + token}});
    }
    Answer signIn(const QString &email, const QString &password, const QJsonValue &code = QJsonValue())
    {
        // code defaults to a JSON null, which is still sent as the totpCode field. The client
        // header goes with every sign-in.
        return post(QStringLiteral("/api/auth/login"),
                    {{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("totpCode"), code}},
                    {{"X-KorvaneTeam-Client", "admin-web (web)"}});
    }

    // The refresh cookie this client holds for the refresh path, or an empty value.
    QByteArray refreshCookie()
    {
        // Asks the jar which cookies it would send to the refresh endpoint, so the cookie's path
        // and domain scoping are applied.
        const auto cookies =
            m_network.cookieJar()->cookiesForUrl(QUrl(m_baseUrl + QStringLiteral("/api/auth/refresh")));
        for (const QNetworkCookie &c : cookies) {
            if (c.name() == "korvaneteam_refresh")
                return c.value();
        }
        return {};
    }

private:
    QString m_baseUrl;
    QNetworkAccessManager m_network;
};

// An access token of a seeded account, or an empty one when the sign-in fails.
inline QByteArray accessToken(const QString &baseUrl, const SeededLogin &login)
{
    // A throwaway client is used, so this sign-in's cookies stay out of every other client's jar.
    DemoClient client(baseUrl);
    return client.signIn(login.email, login.password)
        .json()
        .value(QStringLiteral("accessToken"))
        .toString()
        .toLatin1();
}

// A demo server started in this process on a free port.
inline std::unique_ptr<DemoServer> startServer(DemoSettings settings = {})
{
    // quiet is forced on, whatever the caller passed.
    settings.quiet = true;
    auto server = std::make_unique<DemoServer>(settings);
    QString error;
    if (!server->start(&error))
        qFatal("demo server did not start: %s", qPrintable(error));
    return server;
}

} // namespace korvane::demo::test
