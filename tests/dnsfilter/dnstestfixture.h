/*
 * Starts an in-process demo server through DemoFixture, creates an API client for it and signs
 * that client in on construction, as the super administrator by default or the plain administrator
 * when asked, aborting with qFatal if sign-in fails. Tests then send JSON requests through call(),
 * which blocks until the coroutine finishes, and reach the server's DNS area, its state and
 * workstation ids directly.
 */
#pragma once

// A signed-in client against an in-process demo server, with the DNS area at hand.

#include "demo/dnsfilter/dnsfilterarea.h"
#include "tests/integration/demofixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane::test {

struct DnsFixture {
    DemoFixture demo;
    // Declared after demo, so demo is constructed before the client that is made from it.
    std::unique_ptr<ApiClient> api = demo.client();

    explicit DnsFixture(bool super = true)
    {
        const bool signedIn =
            DemoFixture::signIn(*api, super ? demo.settings.superAdministrator : demo.settings.administrator);
        if (!signedIn)
            qFatal("sign-in failed");
    }

    demo::DnsFilterArea &area() { return *demo.server->area<demo::DnsFilterArea>(); }
    demo::dns::DnsState &state() { return area().state(); }
    QString vm(int i) const { return demo.server->estate().at(i).id; }

    ApiResponse call(const QByteArray &method, const QString &path, const QJsonValue &body = {})
    {
        RequestOptions options;
        options.method = method;
        if (body.isObject())
            options.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        return QCoro::waitFor(api->apiRequest(path, options));
    }
    QJsonObject object(const ApiResponse &r) const { return QJsonDocument::fromJson(r.body).object(); }
    QJsonArray array(const ApiResponse &r) const { return QJsonDocument::fromJson(r.body).array(); }
};

} // namespace korvane::test
