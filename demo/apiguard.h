#pragma once

#include "demo/authservice.h"

namespace korvane::demo {

// The answers every administrators' endpoint shares.
inline HttpResponse notSignedIn()
{
    return HttpResponse::message(401, QStringLiteral("You are not signed in."));
}

inline HttpResponse forbidden(const QString &text)
{
    return HttpResponse::message(403, text);
}

// The signed-in administrator, or the refusal that goes back instead.
inline Administrator *signedInAdministrator(const AuthService &auth, const HttpRequest &request,
                                            HttpResponse *refusal)
{
    Administrator *administrator = auth.administratorOf(request);
    if (!administrator)
        *refusal = notSignedIn();
    return administrator;
}

// A tab at level None closes its endpoints to the administrator.
inline bool tabOpen(const Administrator &administrator, const QString &tab, HttpResponse *refusal)
{
    if (administrator.levelOf(tab) != QStringLiteral("None"))
        return true;
    *refusal = forbidden(QStringLiteral("You do not have access to this area."));
    return false;
}

} // namespace korvane::demo
