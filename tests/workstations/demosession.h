#pragma once

// A demo server in this process and the console's client signed in to it as one of the seeded
// administrators: the real view-models against the real endpoints over loopback.

#include "console/net/apiclient.h"
#include "demo/demoserver.h"
#include "demo/organisation.h"
#include "demo/workstations.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <memory>

namespace korvane::test {

struct DemoSession {
    demo::DemoSettings settings;
    std::unique_ptr<demo::DemoServer> server;

    DemoSession()
    {
        settings.quiet = true;
        settings.simulateIntervalMs = 0;
        server = std::make_unique<demo::DemoServer>(settings);
        QString error;
        if (!server->start(&error))
            qFatal("the demo server did not start: %s", qPrintable(error));
    }

    /// A client signed in as `login`; null when the sign-in failed.
    std::unique_ptr<ApiClient> signIn(const demo::SeededLogin &login) const
    {
        auto api = std::make_unique<ApiClient>(*ServerSettings::fromUrl(server->baseUrl()).settings, nullptr, nullptr);
        RequestOptions options;
        options.method = "POST";
        options.body = QJsonDocument(QJsonObject{{"email", login.email}, {"password", login.password}})
                           .toJson(QJsonDocument::Compact);
        const ApiResponse answer = QCoro::waitFor(api->send(QStringLiteral("/api/auth/login"), options, false));
        const QString token = QJsonDocument::fromJson(answer.body).object().value("accessToken").toString();
        if (token.isEmpty())
            return nullptr;
        api->setAccessToken(token);
        return api;
    }

    QString workstation(int index) const { return server->estate().at(index).id; }
};

} // namespace korvane::test
