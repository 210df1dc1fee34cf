/*
 * Helpers for reading a parsed request and for building responses. Lookups scan the lower-cased
 * header list in order and return the first match, or an empty array when nothing matches. The
 * response factories only fill in status, headers and body; HttpConnection turns these into the
 * bytes on the wire.
 */
#include "demo/httpmessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::demo {

QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    // The name must be passed in lower case; with duplicate headers only the first value is
    // returned.
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

QByteArray HttpRequest::cookie(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first != "cookie")
            continue;
        // Example: "a=1; sid=xyz" splits into "a=1" and " sid=xyz"; after trimming, the second has
        // '=' at 3 and yields "xyz". eq > 0 skips parts with no name or no '='.
        const QList<QByteArray> parts = h.second.split(';');
        for (const QByteArray &part : parts) {
            const QByteArray pair = part.trimmed();
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0 && pair.left(eq) == name)
                return pair.mid(eq + 1);
        }
    }
    return {};
}

QByteArray HttpRequest::bearerToken() const
{
    const QByteArray value = header("authorization").trimmed();
    // The scheme matches in any case, and at least one character must follow "bearer ".
    if (value.size() > 7 && value.left(7).toLower() == "bearer ")
        return value.mid(7).trimmed();
    return {};
}

bool HttpRequest::jsonBody(QJsonObject *out) const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is an array or a scalar also fails, and out is left untouched.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *out = doc.object();
    return true;
}

QUrlQuery HttpRequest::formBody() const
{
    // '+' stands for a space in form bodies; QUrlQuery leaves it alone.
    QByteArray text = body;
    // The raw bytes are changed before QUrlQuery sees them, so an encoded "%2B" contains no '+'
    // and is unaffected.
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

HttpResponse HttpResponse::json(int status, const QJsonValue &value)
{
    QByteArray body;
    // Any value that is not an array goes through toObject, so a scalar becomes "{}".
    if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return text(status, "application/json; charset=utf-8", body);
}

HttpResponse HttpResponse::message(int status, const QString &text)
{
    return json(status, QJsonObject{{QStringLiteral("message"), text}});
}

HttpResponse HttpResponse::text(int status, const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    // No Content-Type is set; the connection still sends Content-Length: 0.
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse HttpResponse::redirect(const QByteArray &location)
{
    HttpResponse r;
    // Always a 302 with an empty body; the location is passed through as given.
    r.status = 302;
    r.headers.append({"Location", location});
    return r;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        // Statuses not listed still get a phrase, so the status line keeps its three parts.
        return "Status";
    }
}

} // namespace korvane::demo
