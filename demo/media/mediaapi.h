#pragma once

#include "demo/authservice.h"
#include "demo/media/mediastore.h"
#include "demo/router.h"

namespace korvane::demo {

class Estate;
struct Workstation;

// Screenshots, recordings, their deletion (one, in bulk, or as a background job) and the media archive's
// hand-over: the pending list, downloads, receipts, the save status and Save & Clear.
class MediaApi {
public:
    MediaApi(AuthService &auth, Estate &estate, MediaStore &store) : m_auth(auth), m_estate(estate), m_store(store) {}

    void addRoutes(Router &router);

    static constexpr int MaxPageSize = 200;
    static constexpr int BackgroundAbove = 200;

private:
    HttpResponse page(const HttpRequest &request, const QString &vmId, MediaItem::Kind kind);
    HttpResponse days(const HttpRequest &request, const QString &vmId);
    HttpResponse removeOne(const HttpRequest &request, const QString &vmId, const QString &id, MediaItem::Kind kind);
    HttpResponse image(const HttpRequest &request, const QString &ref);
    HttpResponse content(const HttpRequest &request, const QString &id);
    HttpResponse preview(const HttpRequest &request, MediaItem::Kind kind);
    HttpResponse bulkDelete(const HttpRequest &request, MediaItem::Kind kind);
    HttpResponse job(const HttpRequest &request, const QString &id);
    HttpResponse pending(const HttpRequest &request);
    void download(const HttpRequest &request, const QString &id, HttpResponder responder);
    HttpResponse receipts(const HttpRequest &request);
    HttpResponse status(const HttpRequest &request);
    HttpResponse clear(const HttpRequest &request, const QString &vmId);

    // The workstation if the caller may see it; otherwise the refusal.
    const Workstation *visible(const HttpRequest &request, const QString &vmId, HttpResponse *refusal,
                               Administrator **caller = nullptr);
    // The item of a workstation the caller may see.
    MediaItem *visibleItem(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                           Administrator **caller = nullptr);
    bool mayDelete(const Administrator &administrator, MediaItem::Kind kind, HttpResponse *refusal) const;
    // The JSON body and scope of a deletion preview or bulk delete, checked against the caller's rights.
    bool deletionScope(const HttpRequest &request, MediaItem::Kind kind, QJsonObject *body, MediaScope *scope,
                       HttpResponse *refusal);
    // True when the fault switch says this archive request goes unanswered; the connection is dropped.
    bool dropIfUnreachable(HttpResponder &responder);

    AuthService &m_auth;
    Estate &m_estate;
    MediaStore &m_store;
};

} // namespace korvane::demo
