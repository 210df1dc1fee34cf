#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace korvane::demo {

// One parsed HTTP/1.1 request. Header names are kept lower-case.
struct HttpRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const;
    QByteArray cookie(const QByteArray &name) const;
    // The bearer token of the Authorization header, if any.
    QByteArray bearerToken() const;
    // The body as a JSON object; false when it is not one.
    bool jsonBody(QJsonObject *out) const;
    // application/x-www-form-urlencoded body.
    QUrlQuery formBody() const;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);

    static HttpResponse json(int status, const QJsonValue &value);
    static HttpResponse message(int status, const QString &text);
    static HttpResponse text(int status, const QByteArray &contentType, const QByteArray &body);
    static HttpResponse empty(int status);
    static HttpResponse redirect(const QByteArray &location);
};

QByteArray reasonPhrase(int status);

} // namespace korvane::demo
