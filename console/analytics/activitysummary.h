#pragma once

#include "console/net/apiresponse.h"
#include "console/net/jsonreader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

/// The activity summary the server adds up from the agents' samples, and the texts its figures are
/// shown with.
namespace korvane::analytics {

struct ApplicationTime {
    QString applicationName;
    qint64 totalSeconds = 0;
    bool operator==(const ApplicationTime &) const = default;
};

struct ActivitySummary {
    qint64 totalSeconds = 0;
    qint64 productiveSeconds = 0;
    qint64 neutralSeconds = 0;
    qint64 unproductiveSeconds = 0;
    qint64 unknownSeconds = 0;
    QList<ApplicationTime> topApplications; // longest first, as the server sends them
    bool operator==(const ActivitySummary &) const = default;
};

inline const QString SummaryFallback = QStringLiteral("Failed to load analytics.");

/// The summary call's path: `vmId` only when not empty; both times as ISO-8601 UTC.
QString summaryPath(const QString &vmId, const QDateTime &fromUtc, const QDateTime &toUtc, int topApplications);

/// Reads the summary answer; an answer without every figure is an error with `fallback`, never zeros.
JsonRead<ActivitySummary> readSummary(const ApiResponse &response, const QString &fallback = SummaryFallback);

/// Hours and minutes of the analytics figures: the seconds rounded to whole minutes; "0m" for none,
/// "<1m" for a positive time under half a minute, else "{h}h {m}m" without the hours when 0.
QString hoursMinutes(double seconds);

/// The dashboard's tracked time, always "{h}h {m}m". The seconds are rounded to minutes before they are
/// split, so 7199 s read "2h 0m", never "1h 60m".
QString trackedTime(double seconds);

/// A share in whole per cent, rounded on its own (shares of one total need not add up to 100); 0 without a
/// total.
int sharePercent(double part, double total);

} // namespace korvane::analytics
