/*
 * Starts an in-process demo server for each fixture and hands out API clients pointed at it. It
 * also offers a blocking sign-in helper and a log of request paths. The constructor must finish
 * before any client is made, because serverSettings reads the started server's base URL. A failed
 * start ends the process through qFatal, so tests never run against a missing server.
 */
#pragma once

// The console's real classes against an in-process demo server over loopback.

#include "console/net/apiclient.h"
#include "console/net/secretstore.h"
#include "demo/demoserver.h"
#include "demo/hubserver.h"
#include "demo/simulation.h"
#include "demo/workstations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>

#include <QCoroTask>

#include <memory>

namespace korvane::test {

struct DemoFixture {
    demo::DemoSettings settings;
    std::unique_ptr<demo::DemoServer> server;

    // A negative workstation count keeps the demo settings' own default. A short token lifetime
    // lets session tests reach expiry within a couple of seconds.
    explicit DemoFixture(int tokenLifetimeSeconds = 900, int workstations = -1)
    {
        settings.quiet = true;
        if (workstations >= 0)
            settings.workstationCount = workstations;
        settings.simulateIntervalMs = 0;
        settings.tokenLifetimeSeconds = tokenLifetimeSeconds;
        server = std::make_unique<demo::DemoServer>(settings);
        QString error;
        if (!server->start(&error))
            qFatal("demo server: %s", qPrintable(error));
    }

    // Rebuilt from the running server's base URL on every call.
    ServerSettings serverSettings() const { return *ServerSettings::fromUrl(QUrl(server->baseUrl())).settings; }

    std::unique_ptr<ApiClient> client(SecretStore *secrets = nullptr) const
    {
        // The optional secret store is passed through, which lets a test share one store between a
        // client and its restarted successor.
        return std::make_unique<ApiClient>(serverSettings(), nullptr, secrets);
    }

    /// Signs `api` in as `login` with the administrator sign-in call; true on success.
    static bool signIn(ApiClient &api, const demo::SeededLogin &login)
    {
        RequestOptions options;
        options.method = QByteArrayLiteral("POST");
        // The body is compact JSON, with totpCode sent as an explicit JSON null.
        options.body = QJsonDocument(QJsonObject{{QStringLiteral("email"), login.email},
                                                 {QStringLiteral("password"), login.password},
                                                 {QStringLiteral("totpCode"), QJsonValue::Null}})
                           .toJson(QJsonDocument::Compact);
        // waitFor runs the event loop until the reply arrives, so the helper can be called from
        // plain test code.
        const ApiResponse response = QCoro::waitFor(api.send(QStringLiteral("/api/auth/login"), options, false));
        if (!response.ok())
            return false;
        // The token comes from the reply's "accessToken" field. A missing field yields an empty
        // string, which is still set.
        api.setAccessToken(QJsonDocument::fromJson(response.body).object().value(QStringLiteral("accessToken")).toString());
        return true;
    }
};

/// Counts the calls a client makes, by path.
struct CallLog {
    QStringList paths;
    explicit CallLog(ApiClient &api)
    {
        QObject::connect(api.network(), &QNetworkAccessManager::finished,
                         [this](QNetworkReply *reply) { paths << reply->url().path(); });
    }
    // Exact path match: url().path() carries no query string, so calls differing only in query are
    // counted together.
    int count(const QString &path) const { return int(paths.count(path)); }
};

} // namespace korvane::test
