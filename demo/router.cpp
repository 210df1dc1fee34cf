#include "demo/router.h"

namespace korvane::demo {

namespace {
QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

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

void Router::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.append({method, segmentsOf(pattern), std::move(handler)});
}

void Router::answer(const QByteArray &method, const QString &pattern, Answer answer)
{
    add(method, pattern,
        [answer = std::move(answer)](const HttpRequest &request, const QStringList &params,
                                     HttpResponder responder) {
            responder.respond(answer(request, params));
        });
}

void Router::dispatch(const HttpRequest &request, HttpResponder responder) const
{
    const QStringList path = segmentsOf(request.path);
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        QStringList params;
        if (!matches(route.segments, path, &params))
            continue;
        pathKnown = true;
        if (route.method == request.method) {
            route.handler(request, params, responder);
            return;
        }
    }
    if (pathKnown)
        responder.respond(HttpResponse::message(405, QStringLiteral("Method not allowed.")));
    else
        responder.respond(HttpResponse::message(404, QStringLiteral("Not found.")));
}

} // namespace korvane::demo
