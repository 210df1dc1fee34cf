/*
 * Drives the Analytics section from QML. The setters for the client, workstation and window each
 * call reload. reload starts the runLoad coroutine unless one is already running. runLoad loops so
 * that a change made while a request is in flight asks again with the newest parameters and drops
 * the stale answer. It then stores either the summary or an error text and emits stateChanged.
 * tiles, categoryBars, applicationBars and totalText are computed on each read from the stored
 * summary and are empty while none is held. The owned rules model's rulesChanged signal also calls
 * reload.
 */
#include "console/analytics/analyticsviewmodel.h"

#include "console/analytics/logging.h"

namespace korvane::analytics {

namespace {
// Only these two exact role strings may edit categorisation rules; any other, including an empty
// role, may not.
bool manages(const QString &role)
{
    return role == QLatin1String("SuperAdministrator") || role == QLatin1String("Administrator");
}

// value carries the raw seconds as a double for the bar's length; valueText carries the formatted
// text shown beside it.
QVariantMap bar(const QString &label, qint64 seconds, const QString &text, const QString &tone)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), double(seconds)},
            {QStringLiteral("valueText"), text},
            {QStringLiteral("tone"), tone}};
}
} // namespace

// The rules model is parented to this object, so Qt deletes it together with the view model.
AnalyticsViewModel::AnalyticsViewModel(QObject *parent) : QObject(parent), m_rules(new CategoryRulesModel(this))
{
    // A successful rule change can alter how seconds are categorised, so the figures are asked for
    // again.
    connect(m_rules, &CategoryRulesModel::rulesChanged, this, &AnalyticsViewModel::reload);
}

AnalyticsViewModel::~AnalyticsViewModel() = default;

void AnalyticsViewModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    // The rules model gets the same client, so the rules list and the figures come from one
    // server.
    m_rules->setApi(api);
    Q_EMIT apiChanged();
    reload();
}

void AnalyticsViewModel::setVmId(const QString &vmId)
{
    if (m_vmId == vmId)
        return;
    m_vmId = vmId;
    Q_EMIT vmIdChanged();
    reload();
}

void AnalyticsViewModel::setWindowHours(int hours)
{
    // Only the three windows offered by windows() are accepted; any other value is ignored without
    // a signal.
    if (hours != 24 && hours != 168 && hours != 720)
        return;
    if (m_windowHours == hours)
        return;
    m_windowHours = hours;
    Q_EMIT windowHoursChanged();
    reload();
}

QVariantList AnalyticsViewModel::windows() const
{
    return {QVariantMap{{QStringLiteral("label"), tr("Today")}, {QStringLiteral("hours"), 24}},
            QVariantMap{{QStringLiteral("label"), tr("7 days")}, {QStringLiteral("hours"), 168}},
            QVariantMap{{QStringLiteral("label"), tr("30 days")}, {QStringLiteral("hours"), 720}}};
}

void AnalyticsViewModel::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    // A role change only updates the rules model's permission; it does not reload the figures.
    m_rules->setCanManage(manages(role));
    Q_EMIT roleChanged();
}

QString AnalyticsViewModel::totalText() const
{
    return m_summary ? hoursMinutes(double(m_summary->totalSeconds)) : QString();
}

QVariantList AnalyticsViewModel::tiles() const
{
    if (!m_summary)
        return {};
    const ActivitySummary &s = *m_summary;
    // Both shares are taken of the total, e.g. 5400 productive of 7200 total gives 75; a zero
    // total gives 0 for both.
    const int productive = sharePercent(double(s.productiveSeconds), double(s.totalSeconds));
    const int unproductive = sharePercent(double(s.unproductiveSeconds), double(s.totalSeconds));
    const auto tile = [](const QString &title, const QString &value, const QString &footnote, const QString &trend) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("footnote"), footnote},
                           {QStringLiteral("trend"), trend}};
    };
    return {tile(tr("Total Tracked"), hoursMinutes(double(s.totalSeconds)), tr("across the fleet"), QString()),
            tile(tr("Productive"), QStringLiteral("%1%").arg(productive), hoursMinutes(double(s.productiveSeconds)),
                 productive >= 50 ? QStringLiteral("up") : QStringLiteral("down")),
            tile(tr("Unproductive"), QStringLiteral("%1%").arg(unproductive),
                 hoursMinutes(double(s.unproductiveSeconds)), QString()),
            tile(tr("Applications"), QString::number(s.topApplications.size()),
                 s.topApplications.isEmpty() ? QStringLiteral("—")
                                             : tr("Top: %1").arg(s.topApplications.first().applicationName),
                 QString())};
}

QVariantList AnalyticsViewModel::categoryBars() const
{
    if (!m_summary)
        return {};
    const ActivitySummary &s = *m_summary;
    const auto row = [&s](const QString &label, qint64 seconds, const QString &tone) {
        // The text joins time and share, e.g. 3600 of 14400 seconds reads "1h 0m · 25%".
        return bar(label, seconds,
                   QStringLiteral("%1 · %2%").arg(hoursMinutes(double(seconds))).arg(
                       sharePercent(double(seconds), double(s.totalSeconds))),
                   tone);
    };
    return {row(tr("Productive"), s.productiveSeconds, QStringLiteral("success")),
            row(tr("Neutral"), s.neutralSeconds, QStringLiteral("info")),
            row(tr("Unproductive"), s.unproductiveSeconds, QStringLiteral("danger")),
            row(tr("Uncategorised"), s.unknownSeconds, QStringLiteral("neutral"))};
}

QVariantList AnalyticsViewModel::applicationBars() const
{
    QVariantList list;
    if (!m_summary)
        return list;
    for (const ApplicationTime &app : m_summary->topApplications)
        list.append(bar(app.applicationName, app.totalSeconds, hoursMinutes(double(app.totalSeconds)),
                        QStringLiteral("accent")));
    return list;
}

void AnalyticsViewModel::reload()
{
    // Without a client nothing happens, not even the loading flag; setApi calls reload again once
    // a client arrives.
    if (!m_api)
        return;
    // The rules are loaded once, on the first reload that has a client; later rule reloads come
    // from the rules model itself.
    if (!m_rulesLoaded) {
        m_rulesLoaded = true;
        m_rules->reload();
    }
    // loading is raised before the in-flight check, so the UI shows busy even when the request is
    // only queued behind a running one.
    if (!m_loading) {
        m_loading = true;
        Q_EMIT stateChanged();
    }
    // A running load only gets marked; its loop sees m_again after the current answer and asks
    // again.
    if (m_running) {
        m_again = true;
        return;
    }
    // The returned task is not awaited; the coroutine continues on its own.
    runLoad();
}

QCoro::Task<> AnalyticsViewModel::runLoad()
{
    // self detects destruction during the co_await, after which no member may be touched.
    QPointer<AnalyticsViewModel> self(this);
    m_running = true;
    for (;;) {
        // Cleared at the start of each pass, so only changes made during this request cause
        // another pass.
        m_again = false;
        // The client is read again on each pass; if it has gone, the loop ends and the flags are
        // cleared below.
        QPointer<ApiClient> client(m_api);
        if (!client)
            break;
        const QDateTime to = m_now ? m_now() : QDateTime::currentDateTimeUtc();
        // The window ends at the clock's now, e.g. 168 hours puts from 604800 seconds before to.
        const QDateTime from = to.addSecs(-qint64(m_windowHours) * 3600);
        const ApiResponse response = co_await client->apiRequest(summaryPath(m_vmId, from, to, TopApplications));
        if (!self)
            co_return;
        // The answer is dropped and the loop asks with the current workstation and window; loading
        // stays true throughout.
        if (m_again)
            continue; // the question changed meanwhile: this answer is stale
        const JsonRead<ActivitySummary> read = readSummary(response);
        if (read.ok()) {
            m_summary = read.value;
            m_error.clear();
        } else {
            qCDebug(lcAnalytics) << "summary failed with status" << read.error.status;
            // A failed read clears the previous summary, so old figures are not shown next to the
            // error.
            m_summary.reset();
            m_error = boundedText(read.error.message);
        }
        break;
    }
    // Reached on success, on failure and when the client is missing; not reached when the object
    // was destroyed mid-request.
    m_running = false;
    m_loading = false;
    Q_EMIT stateChanged();
}

} // namespace korvane::analytics
