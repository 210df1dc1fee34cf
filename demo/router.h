#pragma once

#include "demo/httpserver.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace korvane::demo {

// What the next answers of a route become instead of (or on the way to) the real one: how tests and
// benchmarks show the console a failing, odd or slow server.
struct RouteFault {
    enum class Body {
        Message,       // {"message": text}
        ErrorOnly,     // {"error": text}
        Bare,          // no body
        NonJson,       // an HTML page
        MalformedJson, // JSON cut in the middle, sent as JSON
        Raw,           // `text` as it is, sent as JSON
    };
    // 0 keeps the real answer (for a delay, or to cut the real body).
    int status = 500;
    Body body = Body::Message;
    QByteArray text;
    // Sends only this many bytes of the body, announced whole, then drops the connection.
    int cutAfterBytes = -1;
    int delayMs = 0;
    // How many of the next matching requests it applies to.
    int times = 1;
};

// Matches a request to a handler by method and path. A "{}" segment in a pattern matches any one
// segment and is handed to the handler.
class Router {
public:
    using Handler = std::function<void(const HttpRequest &, const QStringList &, HttpResponder)>;
    using Answer = std::function<HttpResponse(const HttpRequest &, const QStringList &)>;

    Router();
    ~Router();

    void add(const QByteArray &method, const QString &pattern, Handler handler);
    void answer(const QByteArray &method, const QString &pattern, Answer answer);
    void dispatch(const HttpRequest &request, HttpResponder responder) const;

    // The next `fault.times` requests whose method and path match `pattern` get the fault.
    void injectFault(const QByteArray &method, const QString &pattern, RouteFault fault);
    void clearFaults();
    // Faults not used up yet.
    int pendingFaults() const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
        Answer answer; // set for routes that answer at once, so a fault can cut their body
    };
    struct Fault {
        QByteArray method;
        QStringList segments;
        RouteFault fault;
    };
    void route(const HttpRequest &request, HttpResponder responder, const RouteFault *cut) const;

    QList<Route> m_routes;
    mutable QList<Fault> m_faults;
    std::unique_ptr<QObject> m_timers;
};

// The answer a fault gives in place of the real one.
HttpResponse faultResponse(const RouteFault &fault);
// Sends `response` but only its first `bytes` bytes of body, then drops the connection.
void respondCut(HttpResponder responder, const HttpResponse &response, int bytes);

} // namespace korvane::demo
