/*
 * Loads the employee's own productivity summary and a monthly work calendar from the employee API
 * and turns the JSON into QVariant lists for QML. WorkSummary::reload starts run. run fetches the
 * summary for m_days and fills the categories and applications. In detailed mode it also fetches
 * the doubled period for the change text, then runBars reads calendar months for the last seven
 * days. WorkCalendar blanks its grid at once and fills it from readCalendarMonth when the request
 * returns. Both classes raise a generation counter on each reload and drop any reply that is stale
 * or arrives after the object was destroyed.
 */
#include "portal/worksummary.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/formats.h"
#include "portal/portalrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace korvane::portal {

namespace {

const QString SummaryFallback = QStringLiteral("Failed to load your productivity.");

struct Summary {
    double total = 0, productive = 0, neutral = 0, unproductive = 0, unknown = 0;
    QList<std::pair<QString, double>> applications;
};

// Returns nothing for a failed response, or when any of the five second counts is missing or not a
// number. A body that is not an object reads as an empty object, so it fails here too. Negative
// counts are clamped to zero. Applications without a name are dropped.
std::optional<Summary> readSummary(const ApiResponse &response)
{
    if (!response.ok())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonObject o = document.object();
    static const char *const Fields[] = {"totalSeconds", "productiveSeconds", "neutralSeconds", "unproductiveSeconds",
                                         "unknownSeconds"};
    for (const char *field : Fields) {
        if (!o.value(QLatin1String(field)).isDouble())
            return std::nullopt;
    }
    Summary s;
    s.total = qMax(0.0, o.value(QStringLiteral("totalSeconds")).toDouble());
    s.productive = qMax(0.0, o.value(QStringLiteral("productiveSeconds")).toDouble());
    s.neutral = qMax(0.0, o.value(QStringLiteral("neutralSeconds")).toDouble());
    s.unproductive = qMax(0.0, o.value(QStringLiteral("unproductiveSeconds")).toDouble());
    s.unknown = qMax(0.0, o.value(QStringLiteral("unknownSeconds")).toDouble());
    for (const QJsonValue &entry : o.value(QStringLiteral("topApplications")).toArray()) {
        const QJsonObject app = entry.toObject();
        const QString name = app.value(QStringLiteral("applicationName")).toString();
        if (!name.isEmpty())
            s.applications.append({boundedText(name, 200), qMax(0.0, app.value(QStringLiteral("totalSeconds")).toDouble())});
    }
    // The sort is stable, so applications with equal times keep the server's order, and the
    // longest comes first for the fraction computed in run.
    std::stable_sort(s.applications.begin(), s.applications.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    return s;
}

// Both classes fall back to this UTC date when no test clock has been set.
QDate utcToday()
{
    return QDateTime::currentDateTimeUtc().date();
}

} // namespace

// Ten-character values are read as plain ISO dates. Anything else goes through
// format::parseServerTime and is converted to UTC before its date is taken. Entries with an
// unreadable date or outside year/month are skipped. Only a body that is not an object with a days
// array yields nothing. A day listed twice adds up: entries of 3600 and 1800 for the 5th give 5400
// under key 5.
std::optional<QHash<int, double>> readCalendarMonth(const QByteArray &body, int year, int month)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !document.object().value(QStringLiteral("days")).isArray())
        return std::nullopt;
    QHash<int, double> worked;
    for (const QJsonValue &entry : document.object().value(QStringLiteral("days")).toArray()) {
        const QString text = entry.toObject().value(QStringLiteral("date")).toString();
        const QDate day = text.size() == 10 ? QDate::fromString(text, Qt::ISODate)
                                            : format::parseServerTime(text).toUTC().date();
        if (!day.isValid() || day.year() != year || day.month() != month)
            continue;
        worked[day.day()] += qMax(0.0, entry.toObject().value(QStringLiteral("totalSeconds")).toDouble());
    }
    return worked;
}

WorkSummary::WorkSummary(QObject *parent) : QObject(parent) {}

void WorkSummary::setSession(EmployeeSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

// Values below one are ignored, so m_days stays at least 1. A change does not reload by itself;
// reload must be called.
void WorkSummary::setDays(int days)
{
    if (days < 1 || m_days == days)
        return;
    m_days = days;
    Q_EMIT daysChanged();
}

void WorkSummary::setDetailed(bool detailed)
{
    if (m_detailed == detailed)
        return;
    m_detailed = detailed;
    Q_EMIT detailedChanged();
}

QString WorkSummary::title() const
{
    return m_days == 1 ? QStringLiteral("Productivity · today") : QStringLiteral("Productivity · %1 days").arg(m_days);
}

int WorkSummary::productiveShare() const
{
    return rules::share(m_productive, m_total);
}

// Nothing starts without a session. Incrementing m_generation makes any request still awaited by
// an earlier run discard its reply when it resumes.
void WorkSummary::reload()
{
    if (!m_session)
        return;
    run(++m_generation, m_days, m_detailed);
}

QCoro::Task<> WorkSummary::run(int generation, int days, bool detailed)
{
    // The QPointer becomes null if this object is deleted while the coroutine is suspended. It is
    // tested before m_generation after every co_await.
    QPointer<WorkSummary> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT stateChanged();
    const ApiResponse response =
        co_await m_session->request(QStringLiteral("GET"), QStringLiteral("/api/employee/summary?days=%1").arg(days));
    if (!self || generation != m_generation)
        co_return;
    const auto summary = readSummary(response);
    if (!summary) {
        m_loading = false;
        // A response that reached the server with a body that can't be read, or one for which
        // reached() is false, shows the fixed fallback. Only a failed reply from the server is
        // asked for its own message.
        m_error = response.ok() || !response.reached() ? SummaryFallback : readErrorMessage(response, SummaryFallback);
        Q_EMIT stateChanged();
        co_return;
    }
    m_total = summary->total;
    m_productive = summary->productive;
    // Every share is taken against the same m_total, and each category uses its English name as
    // both key and label.
    const std::pair<const char *, double> parts[] = {{"Productive", summary->productive},
                                                     {"Neutral", summary->neutral},
                                                     {"Unproductive", summary->unproductive},
                                                     {"Uncategorised", summary->unknown}};
    m_categories.clear();
    for (const auto &[name, seconds] : parts)
        m_categories.append(QVariantMap{{QStringLiteral("key"), QLatin1String(name)},
                                        {QStringLiteral("label"), QLatin1String(name)},
                                        {QStringLiteral("seconds"), seconds},
                                        {QStringLiteral("share"), rules::share(seconds, m_total)}});
    m_applications.clear();
    // The list is sorted longest first, so the first entry is the maximum. Each fraction is
    // relative to it: 1800 s against a longest 3600 s gives 0.5. With no applications or a zero
    // longest, every fraction is 0.
    const double longest = summary->applications.isEmpty() ? 0 : summary->applications.first().second;
    for (const auto &[name, seconds] : summary->applications)
        m_applications.append(QVariantMap{{QStringLiteral("name"), name},
                                          {QStringLiteral("seconds"), seconds},
                                          {QStringLiteral("fraction"), longest > 0 ? seconds / longest : 0.0}});
    // The old change text is cleared before the new data is shown, so a failed comparison shows
    // none.
    m_change.clear();
    m_loaded = true;
    // In detailed mode, loading stays true through the doubled-period request and the calendar
    // requests; runBars clears it.
    m_loading = detailed;
    Q_EMIT stateChanged();
    if (!detailed)
        co_return;

    // The previous period is what the doubled period holds beyond this one; its failure only hides
    // the change.
    const ApiResponse doubled = co_await m_session->request(
        QStringLiteral("GET"), QStringLiteral("/api/employee/summary?days=%1").arg(days * 2));
    if (!self || generation != m_generation)
        co_return;
    // If the doubled read fails or rules::periodChange returns nothing, changeText stays empty,
    // and the bars still load.
    if (const auto previous = readSummary(doubled)) {
        if (const auto change = rules::periodChange(m_total, previous->total))
            m_change = rules::changeText(*change);
    }
    Q_EMIT stateChanged();
    co_await runBars(generation);
}

QCoro::Task<> WorkSummary::runBars(int generation)
{
    QPointer<WorkSummary> self(this);
    // m_today is the test clock from setToday; otherwise today's UTC date is used.
    const QDate today = m_today ? m_today() : utcToday();
    const QList<QDate> days = rules::lastSevenDays(today);
    QHash<QDate, double> seconds;
    bool failed = false;
    // One calendar request is made per (year, month) pair that rules::monthsOf returns for the
    // seven days. The first failure stops the loop, and the bars stay empty rather than partly
    // filled.
    for (const auto &[year, month] : rules::monthsOf(days)) {
        const ApiResponse response = co_await m_session->request(
            QStringLiteral("GET"), QStringLiteral("/api/employee/calendar?year=%1&month=%2").arg(year).arg(month));
        if (!self || generation != m_generation)
            co_return;
        const auto worked = response.ok() ? readCalendarMonth(response.body, year, month) : std::nullopt;
        if (!worked) {
            failed = true;
            break;
        }
        for (auto it = worked->constBegin(); it != worked->constEnd(); ++it)
            seconds[QDate(year, month, it.key())] = it.value();
    }
    m_bars.clear();
    if (!failed) {
        // Heights are relative to the busiest of the seven days, with a floor of 0.08 so that
        // empty days still draw. 1800 s against a busiest 7200 s gives 0.25, and 0 s gives 0.08.
        double largest = 0;
        for (const QDate &d : days)
            largest = qMax(largest, seconds.value(d));
        const QLocale locale;
        for (const QDate &d : days) {
            const double value = seconds.value(d);
            const QString weekday = locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            m_bars.append(QVariantMap{{QStringLiteral("label"), weekday},
                                      {QStringLiteral("seconds"), value},
                                      {QStringLiteral("height"), qMax(0.08, largest > 0 ? value / largest : 0.0)},
                                      {QStringLiteral("today"), d == today},
                                      {QStringLiteral("text"), QStringLiteral("%1: %2").arg(weekday, format::duration(value))}});
        }
    }
    // Loading also clears when a month failed; the empty bar list is what shows that failure.
    m_loading = false;
    Q_EMIT stateChanged();
}

WorkCalendar::WorkCalendar(QObject *parent) : QObject(parent)
{
    const QDate now = today();
    m_year = now.year();
    m_month = now.month();
}

void WorkCalendar::setSession(EmployeeSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

// Replacing the clock also moves the view to that clock's current month, but does not reload.
void WorkCalendar::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
    const QDate now = this->today();
    m_year = now.year();
    m_month = now.month();
    Q_EMIT monthChanged();
}

QDate WorkCalendar::today() const
{
    return m_today ? m_today() : utcToday();
}

QString WorkCalendar::monthLabel() const
{
    return QLocale().standaloneMonthName(m_month) + QLatin1Char(' ') + QString::number(m_year);
}

bool WorkCalendar::showingThisMonth() const
{
    const QDate now = today();
    return now.year() == m_year && now.month() == m_month;
}

QString WorkCalendar::footer() const
{
    if (m_loading)
        return QStringLiteral("Loading…");
    return m_workedDays == 1 ? QStringLiteral("1 day worked this month")
                             : QStringLiteral("%1 days worked this month").arg(m_workedDays);
}

// The new month is announced, then reload blanks the grid for it before the request goes out.
void WorkCalendar::shift(int delta)
{
    const auto [year, month] = rules::shiftMonth(m_year, m_month, delta);
    m_year = year;
    m_month = month;
    Q_EMIT monthChanged();
    reload();
}

void WorkCalendar::goToThisMonth()
{
    if (showingThisMonth())
        return;
    const QDate now = today();
    m_year = now.year();
    m_month = now.month();
    Q_EMIT monthChanged();
    reload();
}

// The grid is rebuilt empty before the session check, so even without a session the month's layout
// shows with no worked days.
void WorkCalendar::reload()
{
    rebuild({});
    if (!m_session)
        return;
    run(++m_generation, m_year, m_month);
}

QCoro::Task<> WorkCalendar::run(int generation, int year, int month)
{
    QPointer<WorkCalendar> self(this);
    m_loading = true;
    Q_EMIT cellsChanged();
    const ApiResponse response = co_await m_session->request(
        QStringLiteral("GET"), QStringLiteral("/api/employee/calendar?year=%1&month=%2").arg(year).arg(month));
    // A stale or orphaned reply returns early, leaving loading to the newer run.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A failure shows an empty month.
    rebuild(response.ok() ? readCalendarMonth(response.body, year, month).value_or(QHash<int, double>())
                          : QHash<int, double>());
}

// rules::leadingBlanks day-0 cells come first, then one cell per day. A day missing from worked is
// not worked, but a day present with 0 seconds counts as worked. m_workedDays is the number of
// days in the hash.
void WorkCalendar::rebuild(const QHash<int, double> &worked)
{
    m_cells.clear();
    for (int i = 0; i < rules::leadingBlanks(m_year, m_month); ++i)
        m_cells.append(QVariantMap{{QStringLiteral("day"), 0}});
    const QDate now = today();
    const int length = QDate(m_year, m_month, 1).daysInMonth();
    for (int day = 1; day <= length; ++day) {
        const bool isWorked = worked.contains(day);
        const double seconds = worked.value(day);
        m_cells.append(QVariantMap{
            {QStringLiteral("day"), day},
            {QStringLiteral("worked"), isWorked},
            {QStringLiteral("seconds"), seconds},
            {QStringLiteral("today"), now == QDate(m_year, m_month, day)},
            {QStringLiteral("text"), isWorked ? QStringLiteral("%1 worked").arg(format::duration(seconds))
                                              : QStringLiteral("No activity")},
        });
    }
    m_workedDays = int(worked.size());
    Q_EMIT cellsChanged();
}

} // namespace korvane::portal
