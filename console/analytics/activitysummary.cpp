/*
 * Builds the path of the activity summary request, turns the server's JSON answer into an
 * ActivitySummary, and formats its seconds for display. readSummary first passes the response and
 * the five figure keys to readObject. Only when that succeeds does it require each figure to be a
 * finite, non-negative number. It then keeps only the top-application entries it can read. The
 * formatting helpers treat non-finite or non-positive seconds as no time, so callers can pass raw
 * doubles.
 */
#include "console/analytics/activitysummary.h"

#include <QJsonArray>
#include <QUrl>

#include <cmath>

namespace korvane::analytics {

namespace {
// The five figure keys, in the same order as the targets array in readSummary; reordering one list
// without the other would write figures into the wrong fields.
const QStringList Figures = {QStringLiteral("totalSeconds"), QStringLiteral("productiveSeconds"),
                             QStringLiteral("neutralSeconds"), QStringLiteral("unproductiveSeconds"),
                             QStringLiteral("unknownSeconds")};

std::optional<qint64> secondsOf(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        return std::nullopt;
    return qint64(std::llround(value.toDouble()));
}
} // namespace

QString summaryPath(const QString &vmId, const QDateTime &fromUtc, const QDateTime &toUtc, int topApplications)
{
    // Percent-encodes each value so characters such as ':' in the times or '&' in an id cannot
    // break the query string.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QString path = QStringLiteral("/api/activity/summary?");
    // An empty vmId leaves the parameter out altogether, which is how the summary over every
    // workstation is requested.
    if (!vmId.isEmpty())
        path += QStringLiteral("vmId=") + encoded(vmId) + QLatin1Char('&');
    path += QStringLiteral("fromUtc=") + encoded(fromUtc.toUTC().toString(Qt::ISODateWithMs)) +
            QStringLiteral("&toUtc=") + encoded(toUtc.toUTC().toString(Qt::ISODateWithMs)) +
            QStringLiteral("&topApplications=") + QString::number(topApplications);
    return path;
}

JsonRead<ActivitySummary> readSummary(const ApiResponse &response, const QString &fallback)
{
    JsonRead<ActivitySummary> result;
    const JsonRead<QJsonObject> object = readObject(response, fallback, Figures);
    // readObject's error is passed on unchanged, with its own message and status.
    if (!object.ok()) {
        result.error = object.error;
        return result;
    }
    const QJsonObject &json = *object.value;
    ActivitySummary summary;
    qint64 *targets[] = {&summary.totalSeconds, &summary.productiveSeconds, &summary.neutralSeconds,
                         &summary.unproductiveSeconds, &summary.unknownSeconds};
    // Any missing or unreadable figure aborts the whole read with the fallback message and the
    // response's status, so partial data never shows as zeros.
    for (qsizetype i = 0; i < Figures.size(); ++i) {
        const std::optional<qint64> seconds = secondsOf(json.value(Figures[i]));
        if (!seconds) {
            result.error.message = fallback;
            result.error.status = response.status;
            return result;
        }
        *targets[i] = *seconds;
    }
    const QJsonValue apps = json.value(QStringLiteral("topApplications"));
    // A missing or null topApplications is read as no applications; only a value of some other
    // type fails the read.
    if (!apps.isUndefined() && !apps.isNull() && !apps.isArray()) {
        result.error.message = fallback;
        result.error.status = response.status;
        return result;
    }
    // toArray on an undefined or null value yields an empty array, so the loop then runs zero
    // times.
    for (const QJsonValue &item : apps.toArray()) {
        // A non-object item becomes an empty object, which has neither name nor seconds and is
        // skipped below.
        const QJsonObject app = item.toObject();
        const std::optional<qint64> seconds = secondsOf(app.value(QStringLiteral("totalSeconds")));
        const QString name = app.value(QStringLiteral("applicationName")).toString();
        if (!seconds || name.isEmpty())
            continue; // one unreadable entry does not hide the rest
        summary.topApplications.append({name, *seconds});
    }
    result.value = summary;
    return result;
}

QString hoursMinutes(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("0m");
    // Rounds to the nearest minute before splitting: 29 s gives 0 minutes and so "<1m", 89 s gives
    // "1m", 3690 s gives 62 minutes, "1h 2m".
    const qint64 minutes = std::llround(seconds / 60.0);
    if (minutes == 0)
        return QStringLiteral("<1m");
    const qint64 hours = minutes / 60;
    return hours > 0 ? QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60) : QStringLiteral("%1m").arg(minutes);
}

QString trackedTime(double seconds)
{
    // Same minute rounding as hoursMinutes, but zero hours are still printed: 45 s gives "0h 1m",
    // and zero, negative or NaN seconds give "0h 0m".
    const qint64 minutes = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds / 60.0) : 0;
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

int sharePercent(double part, double total)
{
    // Written as !(total > 0) so a NaN total is rejected as well as zero or negative ones.
    if (!(total > 0) || !std::isfinite(part))
        return 0;
    // Rounded to the nearest whole percent, e.g. 1800 of 7200 gives 25 and 1 of 3 gives 33.
    return int(std::lround(part / total * 100.0));
}

} // namespace korvane::analytics
