/*
 * Routes HTTP requests by method and path segments, with test faults queued in front of the
 * routes. dispatch checks the queued faults first: the first one whose method and pattern match
 * uses up one of its times and answers, possibly after a delay, with a canned error, a cut body or
 * the real route. Without a fault, route takes the first registered route with the same segments
 * and method, answering 405 when only the method differs and 404 when no pattern fits.
 */
#include "demo/router.h"

#include <QJsonObject>
#include <QTimer>

namespace korvane::demo {

namespace {
// Empty segments are skipped, so "/api//items/" and "api/items" both give the same two segments.
QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Segments must agree in count and, outside "{}", exactly; e.g. pattern api/items/{} against
// api/items/42 succeeds with params ["42"]. params is written only on success.
bool matches(const QStringList &pattern, const QStringList &path, QStringList *params)
{
    if (pattern.size() != path.size())
        return false;
    QStringList found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QStringLiteral("{}"))
            found.append(path[i]);
        else if (pattern[i] != path[i])
            return false;
    }
    *params = found;
    return true;
}
} // namespace

// m_timers is the context object of delayed fault answers; once the router and it are destroyed,
// Qt drops the timers still pending for it.
Router::Router() : m_timers(std::make_unique<QObject>()) {}

Router::~Router() = default;

void Router::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.append({method, segmentsOf(pattern), std::move(handler), {}});
}

void Router::answer(const QByteArray &method, const QString &pattern, Answer answer)
{
    add(method, pattern,
        [answer](const HttpRequest &request, const QStringList &params, HttpResponder responder) {
            responder.respond(answer(request, params));
        });
    // Set after add, when the last route is the one just appended; route calls it directly to
    // compute the response when a fault has to cut the body.
    m_routes.last().answer = std::move(answer);
}

void Router::injectFault(const QByteArray &method, const QString &pattern, RouteFault fault)
{
    // A fault for zero or fewer requests could never be used, so it is not queued.
    if (fault.times > 0)
        m_faults.append({method, segmentsOf(pattern), std::move(fault)});
}

void Router::clearFaults()
{
    m_faults.clear();
}

int Router::pendingFaults() const
{
    int pending = 0;
    for (const Fault &fault : m_faults)
        pending += fault.fault.times;
    return pending;
}

void Router::dispatch(const HttpRequest &request, HttpResponder responder) const
{
    const QStringList path = segmentsOf(request.path);
    // Only the first matching fault applies; a later one for the same route waits until that one
    // is used up.
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &pending = m_faults[i];
        QStringList ignored;
        if (pending.method != request.method || !matches(pending.segments, path, &ignored))
            continue;
        // Copied before the decrement and possible removal, since the delayed lambda outlives the
        // list entry.
        const RouteFault fault = pending.fault;
        if (--pending.fault.times <= 0)
            m_faults.removeAt(i);
        const auto answer = [this, request, responder, fault] {
            // Status 0 passes on to the real route, cut only when cutAfterBytes is set; otherwise
            // the fault's own response is sent, whole or cut.
            if (fault.status == 0)
                route(request, responder, fault.cutAfterBytes >= 0 ? &fault : nullptr);
            else if (fault.cutAfterBytes >= 0)
                respondCut(responder, faultResponse(fault), fault.cutAfterBytes);
            else
                HttpResponder(responder).respond(faultResponse(fault));
        };
        if (fault.delayMs > 0)
            QTimer::singleShot(fault.delayMs, m_timers.get(), answer);
        else
            answer();
        return;
    }
    route(request, responder, nullptr);
}

void Router::route(const HttpRequest &request, HttpResponder responder, const RouteFault *cut) const
{
    const QStringList path = segmentsOf(request.path);
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        QStringList params;
        if (!matches(route.segments, path, &params))
            continue;
        pathKnown = true;
        // Routes are tried in registration order, so the first one with matching segments and
        // method wins; a cut applies only to routes made by answer, others run their handler
        // whole.
        if (route.method == request.method) {
            if (cut && route.answer)
                respondCut(responder, route.answer(request, params), cut->cutAfterBytes);
            else
                route.handler(request, params, responder);
            return;
        }
    }
    if (pathKnown)
        responder.respond(HttpResponse::message(405, QStringLiteral("Method not allowed.")));
    else
        responder.respond(HttpResponse::message(404, QStringLiteral("Not found.")));
}

HttpResponse faultResponse(const RouteFault &fault)
{
    // Raw ignores this default and sends text exactly as given, even when empty.
    const QString text = fault.text.isEmpty() ? QStringLiteral("The demo server was told to fail this call.")
                                              : QString::fromUtf8(fault.text);
    switch (fault.body) {
    case RouteFault::Body::Message:
        return HttpResponse::json(fault.status, QJsonObject{{QStringLiteral("message"), text}});
    case RouteFault::Body::ErrorOnly:
        return HttpResponse::json(fault.status, QJsonObject{{QStringLiteral("error"), text}});
    case RouteFault::Body::Bare:
        return HttpResponse::empty(fault.status);
    case RouteFault::Body::NonJson:
        return HttpResponse::text(fault.status, "text/html; charset=utf-8",
                                  "<html><body><h1>" + reasonPhrase(fault.status) + "</h1></body></html>");
    case RouteFault::Body::MalformedJson:
        return HttpResponse::text(fault.status, "application/json", "{\"items\": [{\"id\": \"1\", \"na");
    case RouteFault::Body::Raw:
        return HttpResponse::text(fault.status, "application/json", fault.text);
    }
    return HttpResponse::empty(fault.status);
}

void respondCut(HttpResponder responder, const HttpResponse &response, int bytes)
{
    QList<QPair<QByteArray, QByteArray>> headers = response.headers;
    // Content-Length announces the whole body while fewer bytes follow, so the client sees the
    // connection close early; a negative byte count sends no body at all.
    headers.append({"Content-Length", QByteArray::number(response.body.size())});
    responder.beginStream(response.status, headers);
    responder.write(response.body.left(std::max(0, bytes)));
    responder.close();
}

} // namespace korvane::demo
