/*
 * A loopback fake of the workstation endpoints, whose answers are shaped by public fields that a
 * test sets before or between requests. The constructor sends every request through answer, which
 * serves the paged VM list, the breaks summary, a VM's presence or a VM delete, and gives 404 for
 * anything else. The reply goes out at once or after delayMs. List pages, break queries and
 * deleted paths are recorded so tests can check what the client asked for. vm and fill build the
 * estate that the list serves, and a delete answered in the 2xx range removes the VM from it.
 */
#pragma once

#include "tests/net/scriptedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <optional>

namespace korvane::test {

/// The workstation endpoints of a server on loopback, with an estate and answers each test shapes:
/// its page size, a promised total that differs from what it has, pages that come back empty or fail.
class FakeEstate {
public:
    ScriptedServer http;
    QList<QJsonObject> vms;
    /// The page size the list answers with; none leaves the field out (the server then serves 200).
    std::optional<int> answeredPageSize = 200;
    // When set, totalCount reports this number instead of the real count of VMs.
    std::optional<int> promisedTotal;
    int emptyFromPage = 0; // pages from this one on come back without items
    int failFromPage = 0;  // pages from this one on fail with `failStatus` and `failBody`
    int failStatus = 500;
    QByteArray failBody;
    int delayMs = 0;          // every answer waits this long
    QStringList listRequests; // "page/pageSize"
    // The breaks summary returns this array as it stands and keeps each query in breakRequests.
    QJsonArray breaks;
    QList<QUrlQuery> breakRequests;
    int deleteStatus = 204;
    QByteArray deleteBody;
    QStringList deletedPaths;
    // This body is sent only when presenceStatus is 200 and presenceBody is unset; other statuses
    // get an empty body.
    QJsonObject presence{{"notificationState", "LiveMonitoringActive"}, {"activeViewerCount", 2}};
    int presenceStatus = 200;
    std::optional<QByteArray> presenceBody; // answers with these bytes instead of `presence`

    FakeEstate()
    {
        http.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            // The socket can close before a delayed reply, so it is watched and the send is
            // skipped once it is gone.
            QPointer<QTcpSocket> guarded(socket);
            const auto [status, body] = answer(request);
            // The init captures copy status and body into the closure, which can run after this
            // handler has returned.
            const auto send = [guarded, status = status, body = body] {
                if (guarded)
                    ScriptedServer::respond(guarded, status, body);
            };
            if (delayMs > 0)
                QTimer::singleShot(delayMs, &http, send);
            else
                send();
        });
    }

    QUrl base() const { return http.base(); }

    static QJsonObject vm(int n, const QString &status = QStringLiteral("Online"))
    {
        return QJsonObject{{"id", QStringLiteral("vm-%1").arg(n)},
                           {"name", QStringLiteral("WS-%1").arg(n)},
                           {"vmCode", QStringLiteral("VM-%1").arg(n, 4, 10, QLatin1Char('0'))},
                           {"employeeName", QStringLiteral("Employee %1").arg(n)},
                           {"department", n % 2 ? "Finance" : "Sales"},
                           {"tailscaleAddress", QStringLiteral("100.64.%1.%2").arg(n / 250).arg(n % 250)},
                           {"operatingSystem", "Windows 11 Pro"},
                           {"agentVersion", "2.4.1"},
                           {"status", status},
                           {"cpuPercent", 10 + n % 50},
                           {"enrollmentState", "Enrolled"}};
    }
    // Replaces the estate with vm-1 to vm-count, with every third one Offline.
    void fill(int count)
    {
        vms.clear();
        for (int n = 1; n <= count; ++n)
            vms.append(vm(n, n % 3 == 0 ? QStringLiteral("Offline") : QStringLiteral("Online")));
    }
    int indexOf(const QString &id) const
    {
        for (int i = 0; i < vms.size(); ++i) {
            if (vms.at(i).value("id").toString() == id)
                return i;
        }
        return -1;
    }

private:
    // The list and the delete share a path, so the method tells them apart. Presence is matched
    // before delete, so any request to a presence path gets the presence answer.
    std::pair<int, QByteArray> answer(const QHttpServerRequest &request)
    {
        const QString path = request.url().path();
        const QUrlQuery query(request.url());
        const bool isDelete = request.method() == QHttpServerRequest::Method::Delete;
        if (path == QLatin1String("/api/vms") && !isDelete)
            return listPage(query);
        if (path == QLatin1String("/api/breaks/summary")) {
            breakRequests.append(query);
            return {200, QJsonDocument(breaks).toJson(QJsonDocument::Compact)};
        }
        if (path.startsWith(QLatin1String("/api/vms/")) && path.endsWith(QLatin1String("/presence")))
            return {presenceStatus, presenceBody ? *presenceBody
                                    : presenceStatus == 200 ? QJsonDocument(presence).toJson()
                                                            : QByteArray()};
        if (path.startsWith(QLatin1String("/api/vms/")) && isDelete) {
            deletedPaths.append(
                request.url().toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority));
            // Only a 2xx answer changes the estate; the id is the percent-decoded rest of the path
            // after the nine-character /api/vms/ prefix.
            if (deleteStatus / 100 == 2)
                vms.removeAt(indexOf(QUrl::fromPercentEncoding(path.mid(9).toUtf8())));
            return {deleteStatus, deleteBody};
        }
        return {404, {}};
    }

    // The request is logged before any failure is chosen. Pages are 1-based: page p serves items
    // from (p-1)*size up to p*size-1, so with 450 VMs at 200 a page, page 3 gets items 400 to 449.
    std::pair<int, QByteArray> listPage(const QUrlQuery &query)
    {
        const int page = query.queryItemValue("page").toInt();
        const int requested = query.queryItemValue("pageSize").toInt();
        listRequests.append(QStringLiteral("%1/%2").arg(page).arg(requested));
        if (failFromPage > 0 && page >= failFromPage)
            return {failStatus, failBody};
        // Slicing uses 200 when no page size is set, the same size the server is said to use when
        // the field is left out.
        const int size = answeredPageSize.value_or(200);
        QJsonArray items;
        if (emptyFromPage == 0 || page < emptyFromPage) {
            for (int i = (page - 1) * size; i < vms.size() && i < page * size; ++i)
                items.append(vms.at(i));
        }
        QJsonObject body{{"items", items}, {"totalCount", promisedTotal.value_or(int(vms.size()))}};
        if (answeredPageSize)
            body.insert("pageSize", *answeredPageSize);
        return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }
};

} // namespace korvane::test
