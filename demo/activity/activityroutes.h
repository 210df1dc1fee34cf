#pragma once

#include "demo/demoarea.h"
#include "demo/httpmessage.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>

#include <functional>

namespace korvane::demo {

struct Administrator;
struct Workstation;

// The activity samples one workstation's agent reported (GET /api/activity) and the end-of-day reports
// made from them: the stored report of a day and generating it again.
class ActivityRoutes : public DemoArea {
public:
    explicit ActivityRoutes(DemoContext &context);

    void addRoutes(Router &router) override;

    // The name of the model that writes report narratives; empty for the fixed template.
    void setReportModel(const QString &name) { m_reportModel = name; }
    // The demo's clock for "today" (reports of later days are refused); the system clock by default.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The report of one workstation's UTC day, made from that day's samples.
    QJsonObject makeReport(const Workstation &workstation, const QDate &day) const;

    static constexpr int MaxPageSize = 200;

private:
    HttpResponse activity(const HttpRequest &request);
    HttpResponse storedReport(const HttpRequest &request, const QString &vmId, const QString &date);
    HttpResponse generateReport(const HttpRequest &request, const QString &vmId);
    // The workstation if the caller may see it; otherwise the refusal.
    const Workstation *visible(const HttpRequest &request, const QString &vmId, HttpResponse *refusal);
    // A day the server can report on: a real date, not after today (UTC).
    std::optional<QDate> reportDay(const QString &text, HttpResponse *refusal) const;

    DemoContext &m_context;
    QString m_reportModel;
    std::function<QDateTime()> m_now;
    QHash<QString, QJsonObject> m_reports; // "{vmId}/{yyyy-MM-dd}"
};

} // namespace korvane::demo
