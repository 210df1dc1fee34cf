/*
 * Turns a raw end-of-day report object into display strings and numbers. Missing or non-finite
 * numeric fields read as 0. Percentages are rounded, while bar widths are clamped and scaled down
 * when their sum exceeds 1. Top lists are cut to their first five entries, and times are shown in
 * hours and minutes.
 */
#include "console/media/reportformat.h"

#include "console/ui/formats.h"

#include <QJsonArray>

#include <cmath>

namespace korvane::media::report {

namespace {
// A missing or non-numeric field reads as 0, and infinity or NaN is also replaced by 0.
double number(const QJsonObject &o, const char *key)
{
    const double value = o.value(QLatin1String(key)).toDouble(0);
    return std::isfinite(value) ? value : 0;
}

// Takes the first five entries in the server's order without sorting. A non-object entry gives an
// empty name and "0m".
QVariantList top(const QJsonArray &list, const char *nameKey)
{
    QVariantList out;
    for (qsizetype i = 0; i < list.size() && out.size() < 5; ++i) {
        const QJsonObject item = list.at(i).toObject();
        out.append(QVariantMap{{QStringLiteral("name"), item.value(QLatin1String(nameKey)).toString()},
                               {QStringLiteral("time"), compactDuration(number(item, "seconds"))}});
    }
    return out;
}
} // namespace

// For example, 3725 s gives "1h 2m", 3600 gives "1h", 59.6 rounds to 60 and gives "1m", and 29
// gives "0m". Negative or non-finite input is treated as 0.
QString compactDuration(double seconds)
{
    const qint64 total = std::isfinite(seconds) ? std::max<qint64>(0, std::llround(seconds)) : 0;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    if (hours > 0 && minutes > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("%1m").arg(minutes);
}

// !(total > 0) also rejects a NaN total. For example, 2700 of 3600 gives 75. The result is not
// clamped, so a part larger than the total gives more than 100.
int sharePercent(double part, double total)
{
    if (!(total > 0) || !std::isfinite(part) || !std::isfinite(total))
        return 0;
    return int(std::lround(100.0 * part / total));
}

double shareFraction(double part, double total)
{
    if (!(total > 0) || !std::isfinite(part) || !std::isfinite(total))
        return 0;
    return std::clamp(part / total, 0.0, 1.0);
}

// Converts to UTC before taking the date, so a time given in another zone still maps to the UTC
// day.
QDate latestDay(const QDateTime &nowUtc)
{
    return nowUtc.toUTC().date();
}

QVariantMap displayed(const QJsonObject &r)
{
    const QString model = r.value(QLatin1String("model")).toString();
    // Only the exact string "template" selects the template badge. Any other model name is shown
    // as it is.
    const bool isTemplate = model == QStringLiteral("template");
    const double total = number(r, "totalSeconds");
    const double productive = number(r, "productiveSeconds");
    const double neutral = number(r, "neutralSeconds");
    const double unproductive = number(r, "unproductiveSeconds");
    // Truncated to int, so 2.7 breaks reads as 2.
    const int breaks = int(number(r, "breakCount"));
    QString breaksText;
    // Stays empty without breaks. Otherwise it reads, for example, "2 breaks · 15m".
    if (breaks > 0)
        breaksText = (breaks == 1 ? QStringLiteral("1 break") : QStringLiteral("%1 breaks").arg(breaks)) +
                     QStringLiteral(" · ") + compactDuration(number(r, "breakSeconds"));
    QStringList tasks;
    // Non-string or blank entries are skipped. Kept entries are not trimmed.
    for (const QJsonValue &t : r.value(QLatin1String("taskHighlights")).toArray()) {
        if (t.isString() && !t.toString().trimmed().isEmpty())
            tasks.append(t.toString());
    }
    // Parts that add up to more than the total (a server rounding its figures) still fit the bar.
    double widths[3] = {shareFraction(productive, total), shareFraction(neutral, total),
                        shareFraction(unproductive, total)};
    // For example, fractions 0.6, 0.3 and 0.2 sum to 1.1 and become about 0.545, 0.273 and 0.182.
    // The percent figures are not rescaled, so the legend can add up to more than 100.
    const double sum = widths[0] + widths[1] + widths[2];
    if (sum > 1)
        for (double &w : widths)
            w /= sum;
    const QString generated = r.value(QLatin1String("generatedUtc")).toString();
    // If the time cannot be parsed, the raw string is shown after "Generated".
    const QDateTime generatedAt = format::parseServerTime(generated);
    return {
        {QStringLiteral("badge"), isTemplate ? QStringLiteral("Template") : model},
        {QStringLiteral("badgeHint"), isTemplate ? QStringLiteral("Deterministic summary (no Claude key configured)")
                                                 : QStringLiteral("Written by ") + model},
        {QStringLiteral("narrative"), r.value(QLatin1String("narrative")).toString()},
        {QStringLiteral("productivityTitle"), QStringLiteral("PRODUCTIVITY · %1 tracked").arg(compactDuration(total))},
        {QStringLiteral("breaksText"), breaksText},
        {QStringLiteral("productive"), sharePercent(productive, total)},
        {QStringLiteral("neutral"), sharePercent(neutral, total)},
        {QStringLiteral("unproductive"), sharePercent(unproductive, total)},
        {QStringLiteral("productiveWidth"), widths[0]},
        {QStringLiteral("neutralWidth"), widths[1]},
        {QStringLiteral("unproductiveWidth"), widths[2]},
        {QStringLiteral("legend"),
         QStringList{QStringLiteral("%1% productive").arg(sharePercent(productive, total)),
                     QStringLiteral("%1% neutral").arg(sharePercent(neutral, total)),
                     QStringLiteral("%1% unproductive").arg(sharePercent(unproductive, total))}},
        {QStringLiteral("topApps"), top(r.value(QLatin1String("topApps")).toArray(), "name")},
        {QStringLiteral("topSites"), top(r.value(QLatin1String("topSites")).toArray(), "host")},
        {QStringLiteral("tasks"), tasks},
        {QStringLiteral("generatedText"),
         QStringLiteral("Generated ") + (generatedAt.isValid() ? format::dateTime(generatedAt) : generated)},
    };
}

} // namespace korvane::media::report
