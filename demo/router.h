#pragma once

#include "demo/httpserver.h"

#include <QList>
#include <QStringList>

namespace korvane::demo {

// Matches a request to a handler by method and path. A "{}" segment in a pattern matches any one
// segment and is handed to the handler.
class Router {
public:
    using Handler = std::function<void(const HttpRequest &, const QStringList &, HttpResponder)>;
    using Answer = std::function<HttpResponse(const HttpRequest &, const QStringList &)>;

    void add(const QByteArray &method, const QString &pattern, Handler handler);
    void answer(const QByteArray &method, const QString &pattern, Answer answer);
    void dispatch(const HttpRequest &request, HttpResponder responder) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    QList<Route> m_routes;
};

} // namespace korvane::demo
