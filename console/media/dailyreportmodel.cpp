#include "console/media/dailyreportmodel.h"

#include "console/media/reportformat.h"
#include "console/net/jsonreader.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane::media {

namespace {
QString reportPath(const QString &vmId)
{
    return QStringLiteral("/api/vms/") + QString::fromLatin1(QUrl::toPercentEncoding(vmId)) + QStringLiteral("/reports/");
}
} // namespace

DailyReportModel::DailyReportModel(QObject *parent) : QObject(parent)
{
    m_day = latestDay(); // after m_clock is set
}

void DailyReportModel::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    dayOrMachineChanged();
}

void DailyReportModel::setClock(TimerClock *clock)
{
    m_clock = clock;
    m_day = latestDay();
    Q_EMIT dayChanged();
    dayOrMachineChanged();
}

QDate DailyReportModel::latestDay() const
{
    return report::latestDay(m_clock ? m_clock->nowUtc() : QDateTime::currentDateTimeUtc());
}

void DailyReportModel::setVmId(const QString &id)
{
    if (id == m_vmId)
        return;
    m_vmId = id;
    Q_EMIT vmIdChanged();
    dayOrMachineChanged();
}

void DailyReportModel::setDayText(const QString &text)
{
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (day.isValid())
        setDay(day);
    else
        Q_EMIT dayChanged(); // the chooser shows the chosen day again
}

void DailyReportModel::setDay(const QDate &wanted)
{
    const QDate day = std::min(wanted, latestDay());
    if (!day.isValid() || day == m_day) {
        Q_EMIT dayChanged();
        return;
    }
    m_day = day;
    Q_EMIT dayChanged();
    dayOrMachineChanged();
}

QString DailyReportModel::generateLabel() const
{
    if (m_generating)
        return QStringLiteral("Generating…");
    return hasReport() ? QStringLiteral("Regenerate") : QStringLiteral("Generate report");
}

void DailyReportModel::dayOrMachineChanged()
{
    ++m_generation;
    // Another day's report must never stand under this day's date.
    m_report.clear();
    m_error.clear();
    m_generating = false;
    m_loading = false;
    Q_EMIT stateChanged();
    reload();
}

void DailyReportModel::reload()
{
    if (!m_api || m_vmId.isEmpty())
        return;
    m_loading = true;
    m_error.clear();
    Q_EMIT stateChanged();
    load(m_generation, m_vmId, m_day);
}

void DailyReportModel::generate()
{
    if (!m_api || m_vmId.isEmpty() || m_generating)
        return;
    m_generating = true;
    m_error.clear();
    Q_EMIT stateChanged();
    runGenerate(m_generation, m_vmId, m_day);
}

QCoro::Task<> DailyReportModel::load(quint64 generation, QString vmId, QDate day)
{
    QPointer<DailyReportModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(reportPath(vmId) + day.toString(Qt::ISODate));
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (response.reached() && response.status == 404) {
        m_report.clear(); // none stored: the empty state
    } else {
        const JsonRead<QJsonObject> read = readObject(response, LoadFallback);
        if (read.ok())
            m_report = report::displayed(*read.value);
        else
            m_error = read.error.message;
    }
    Q_EMIT stateChanged();
}

QCoro::Task<> DailyReportModel::runGenerate(quint64 generation, QString vmId, QDate day)
{
    QPointer<DailyReportModel> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)}})
                       .toJson(QJsonDocument::Compact);
    const ApiResponse response = co_await m_api->apiRequest(reportPath(vmId) + QStringLiteral("generate"), options);
    if (!self || generation != m_generation)
        co_return;
    m_generating = false;
    const JsonRead<QJsonObject> read = readObject(response, GenerateFallback);
    if (read.ok())
        m_report = report::displayed(*read.value);
    else
        m_error = read.error.message; // the shown report of this day stays
    Q_EMIT stateChanged();
}

} // namespace korvane::media
