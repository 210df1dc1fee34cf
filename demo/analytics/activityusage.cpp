/*
 * Synthesises per-application usage figures and sorts them into categories by user rules. dayOf
 * derives a workstation's entries for one UTC day from a hash of its id and the date alone, so a
 * given workstation and day give the same entries each time; now() only decides which days may be
 * asked for. summary adds those days up over a time range, scales each day by how much of its
 * working window the range covers, and groups the result by category and application. categoryOf
 * and ruleError provide the rule matching and validation behind those categories.
 */
#include "demo/analytics/activityusage.h"

#include <QJsonArray>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::demo {

namespace {

// The only field and category names a rule may carry; matching is exact and case-sensitive.
const QStringList Fields = {QStringLiteral("Application"), QStringLiteral("WindowTitle"), QStringLiteral("Url")};
const QStringList Categories = {QStringLiteral("Productive"), QStringLiteral("Neutral"),
                                QStringLiteral("Unproductive")};

// Each day's working window runs from 08:00 to 18:00 UTC; summary scales a day's usage by how much
// of this window the range covers.
constexpr int WorkStartHour = 8;
constexpr int WorkSeconds = 10 * 3600;

quint64 mix(quint64 x)
{
    // splitmix64's finaliser: cheap and well spread.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Folds each UTF-16 unit of the text into a 64-bit digest, so a workstation id always maps to the
// same seed.
quint64 digestOf(const QString &text)
{
    quint64 h = 1469598103934665603ull; // FNV-1a
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

// Catalogue indices treated as leisure, whose daily spans are drawn shorter.
bool isLeisure(int key)
{
    static const QList<int> leisure = {3, 12, 13, 18};
    return leisure.contains(key);
}

// Any field other than Application or WindowTitle reads the URL; ruleError admits only the three
// names.
const QString &fieldValue(const UsageKey &key, const QString &field)
{
    if (field == QLatin1String("Application"))
        return key.applicationName;
    if (field == QLatin1String("WindowTitle"))
        return key.windowTitle;
    return key.url;
}

} // namespace

QJsonObject CategoryRule::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("field"), field},
            {QStringLiteral("pattern"), pattern},
            {QStringLiteral("category"), category},
            {QStringLiteral("priority"), priority}};
}

// A rule matches when its pattern occurs anywhere in the chosen field, ignoring case. The lowest
// priority number wins; on equal priority the longer pattern wins, and on a further tie the
// earlier rule stays. No match gives Unknown. Catalogue entries carry no URL, so Url rules never
// match them.
QString categoryOf(const UsageKey &key, const QList<CategoryRule> &rules)
{
    const CategoryRule *best = nullptr;
    for (const CategoryRule &rule : rules) {
        if (!fieldValue(key, rule.field).contains(rule.pattern, Qt::CaseInsensitive))
            continue;
        if (!best || rule.priority < best->priority ||
            (rule.priority == best->priority && rule.pattern.size() > best->pattern.size()))
            best = &rule;
    }
    return best ? best->category : QStringLiteral("Unknown");
}

// Returns the first problem found, or nullopt after filling out's field, pattern, category and
// priority; out's id is left alone.
std::optional<QString> ruleError(const QJsonObject &body, CategoryRule *out)
{
    const QString field = body.value(QStringLiteral("field")).toString();
    if (!Fields.contains(field))
        return QStringLiteral("The field must be Application, WindowTitle or Url.");
    const QString category = body.value(QStringLiteral("category")).toString();
    if (!Categories.contains(category))
        return QStringLiteral("The category must be Productive, Neutral or Unproductive.");
    const QString pattern = body.value(QStringLiteral("pattern")).toString().trimmed();
    // Length is measured after trimming, so " a " counts as one character and is refused.
    if (pattern.size() < 2)
        return QStringLiteral("A pattern must be at least 2 characters.");
    if (pattern.size() > 200)
        return QStringLiteral("A pattern may be at most 200 characters.");
    const QJsonValue priority = body.value(QStringLiteral("priority"));
    int priorityValue = 0;
    // A missing or null priority means 0.
    if (!priority.isUndefined() && !priority.isNull()) {
        const double number = priority.toDouble(std::numeric_limits<double>::quiet_NaN());
        // Strings and booleans fail isDouble, 2.5 fails the floor check and 2000000 is out of
        // range; any value that passes fits an int.
        if (!priority.isDouble() || number != std::floor(number) || std::abs(number) > 1'000'000)
            return QStringLiteral("The priority must be a whole number.");
        priorityValue = int(number);
    }
    out->field = field;
    out->pattern = pattern;
    out->category = category;
    out->priority = priorityValue;
    return std::nullopt;
}

QJsonObject ActivityTotals::toJson() const
{
    QJsonArray apps;
    for (const auto &[name, seconds] : topApplications)
        apps.append(QJsonObject{{QStringLiteral("applicationName"), name},
                                {QStringLiteral("totalSeconds"), seconds}});
    return {{QStringLiteral("totalSeconds"), totalSeconds},
            {QStringLiteral("productiveSeconds"), productiveSeconds},
            {QStringLiteral("neutralSeconds"), neutralSeconds},
            {QStringLiteral("unproductiveSeconds"), unproductiveSeconds},
            {QStringLiteral("unknownSeconds"), unknownSeconds},
            {QStringLiteral("topApplications"), apps}};
}

ActivityUsage::ActivityUsage(std::function<QDateTime()> now) : m_now(std::move(now)) {}

const QList<UsageKey> &ActivityUsage::catalogue()
{
    static const QList<UsageKey> list = {
        {QStringLiteral("devenv"), QStringLiteral("Payroll.sln - Microsoft Visual Studio"), {}},
        {QStringLiteral("Code"), QStringLiteral("billing.ts - webshop - Visual Studio Code"), {}},
        {QStringLiteral("chrome"), QStringLiteral("Pull request #482: Fix rounding in invoices - Google Chrome"), {}},
        {QStringLiteral("chrome"), QStringLiteral("YouTube - Google Chrome"), {}},
        {QStringLiteral("chrome"), QStringLiteral("Sprint board - Jira - Google Chrome"), {}},
        {QStringLiteral("msedge"), QStringLiteral("Release notes - Confluence - Microsoft Edge"), {}},
        {QStringLiteral("outlook"), QStringLiteral("Inbox - Microsoft Outlook"), {}},
        {QStringLiteral("Teams"), QStringLiteral("Daily stand-up | Microsoft Teams"), {}},
        {QStringLiteral("excel"), QStringLiteral("Q4 forecast.xlsx - Excel"), {}},
        {QStringLiteral("winword"), QStringLiteral("Contract draft v3.docx - Word"), {}},
        {QStringLiteral("powerpnt"), QStringLiteral("Board update.pptx - PowerPoint"), {}},
        {QStringLiteral("slack"), QStringLiteral("#support - Slack"), {}},
        {QStringLiteral("steam"), QStringLiteral("Steam"), {}},
        {QStringLiteral("Spotify"), QStringLiteral("Spotify Premium"), {}},
        {QStringLiteral("explorer"), QStringLiteral("Downloads - File Explorer"), {}},
        {QStringLiteral("Figma"), QStringLiteral("Checkout flow - Figma"), {}},
        {QStringLiteral("Zoom"), QStringLiteral("Zoom Meeting"), {}},
        {QStringLiteral("notepad++"), QStringLiteral("notes.txt - Notepad++"), {}},
        {QStringLiteral("chrome"), QStringLiteral("Reddit - Dive into anything - Google Chrome"), {}},
        {QStringLiteral("WindowsTerminal"), QStringLiteral("PowerShell - Windows Terminal"), {}},
    };
    return list;
}

QList<ActivityUsage::Entry> ActivityUsage::dayOf(const QString &virtualMachineId, const QDate &day) const
{
    const QDate today = now().date();
    // Invalid days, days after today and days at least Days back have no activity.
    if (!day.isValid() || day > today || day.daysTo(today) >= Days)
        return {};
    const quint64 machine = digestOf(virtualMachineId);
    // The day's seed mixes the workstation digest with the Julian day number, so each
    // workstation-day pair gets its own stream.
    quint64 state = mix(machine ^ quint64(day.toJulianDay()) * 0x2545f4914f6cdd1dull);
    const bool weekend = day.dayOfWeek() >= 6;
    // A weekend day has activity only when the seed is a multiple of 7, about one weekend day in
    // seven.
    if (weekend && state % 7 != 0)
        return {};
    // Each workstation keeps to a profile of eight catalogue entries; a day uses four to seven of them.
    const int catalogueSize = int(catalogue().size());
    QList<int> profile;
    quint64 pick = mix(machine);
    // Mixes the workstation digest alone, so the profile is the same on every day. It draws until
    // eight distinct indices are found, which needs a catalogue of at least eight entries.
    while (profile.size() < 8) {
        const int key = int(pick % quint64(catalogueSize));
        if (!profile.contains(key))
            profile.append(key);
        pick = mix(pick);
    }
    // Makes four to seven draws, but a repeated draw is skipped, so a day can end up with fewer
    // entries.
    const int used = 4 + int(state % 4);
    QList<Entry> entries;
    for (int i = 0; i < used; ++i) {
        state = mix(state);
        // Picks a profile slot from the mixed state plus the draw number.
        const int key = profile[int(((state >> 8) + quint64(i)) % 8)];
        if (std::any_of(entries.cbegin(), entries.cend(), [key](const Entry &e) { return e.key == key; }))
            continue;
        const int spread = isLeisure(key) ? 2100 : 6300;
        // Leisure entries get 300 to 2399 seconds and others 900 to 7199; a weekend day keeps a
        // quarter, so 2000 becomes 500.
        int seconds = (isLeisure(key) ? 300 : 900) + int(state % quint64(spread));
        if (weekend)
            seconds /= 4;
        entries.append({key, seconds});
    }
    return entries;
}

ActivityTotals ActivityUsage::summary(const QStringList &virtualMachineIds, const QDateTime &fromUtc,
                                      const QDateTime &toUtc, const QList<CategoryRule> &rules,
                                      int topApplications) const
{
    ActivityTotals totals;
    // Usage never extends past now(), so a range ending in the future is cut off there; an empty
    // or reversed range gives all zeros.
    const QDateTime end = std::min(toUtc.toUTC(), now());
    const QDateTime start = fromUtc.toUTC();
    if (end <= start)
        return totals;

    // Categories are worked out once per catalogue entry, not once per reported day.
    const QList<UsageKey> &keys = catalogue();
    QList<QString> categories;
    categories.reserve(keys.size());
    for (const UsageKey &key : keys)
        categories.append(categoryOf(key, rules));
    QList<double> secondsByKey(keys.size(), 0.0);

    // Each UTC date from the day before the start's date up to the end's date is tried; the
    // overlap test drops days whose window misses the range.
    for (QDate day = start.date().addDays(-1); day <= end.date(); day = day.addDays(1)) {
        const QDateTime workStart(day, QTime(WorkStartHour, 0), Qt::UTC);
        const QDateTime workEnd = workStart.addSecs(WorkSeconds);
        const qint64 overlap = std::max(start, workStart).secsTo(std::min(end, workEnd));
        if (overlap <= 0)
            continue;
        // For example, a range from 13:00 to 20:00 overlaps the window for 18000 seconds, giving a
        // share of 0.5, so an entry of 3600 seconds adds 1800.
        const double share = double(overlap) / WorkSeconds;
        for (const QString &id : virtualMachineIds) {
            const QList<Entry> entries = dayOf(id, day);
            // Entries add up under their catalogue index across all workstations and days.
            for (const Entry &e : entries)
                secondsByKey[e.key] += e.seconds * share;
        }
    }

    QHash<QString, qint64> byApplication;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Whole seconds per entry, so that the categories add up to the total exactly.
        const qint64 seconds = qRound64(secondsByKey[i]);
        if (seconds <= 0)
            continue;
        totals.totalSeconds += seconds;
        const QString &category = categories[i];
        if (category == QLatin1String("Productive"))
            totals.productiveSeconds += seconds;
        else if (category == QLatin1String("Neutral"))
            totals.neutralSeconds += seconds;
        else if (category == QLatin1String("Unproductive"))
            totals.unproductiveSeconds += seconds;
        else
            totals.unknownSeconds += seconds;
        // Catalogue entries with the same application name are combined here into one total.
        byApplication[keys[i].applicationName] += seconds;
    }
    for (auto it = byApplication.cbegin(); it != byApplication.cend(); ++it)
        totals.topApplications.append({it.key(), it.value()});
    // Most seconds come first; equal totals are ordered by name, so ties come out in the same
    // order each time.
    std::sort(totals.topApplications.begin(), totals.topApplications.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The list is cut to topApplications entries; a negative count empties it.
    if (totals.topApplications.size() > topApplications)
        totals.topApplications.resize(std::max(0, topApplications));
    return totals;
}

} // namespace korvane::demo
