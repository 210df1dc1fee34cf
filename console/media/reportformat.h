#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

/// How an end-of-day report reads, as pure functions.
namespace korvane::media::report {

/// Report times: seconds rounded; "{h}h {m}m" when both are non-zero, "{h}h" for whole hours, else
/// "{m}m" (anything under a minute is "0m").
QString compactDuration(double seconds);

/// A part's share of the total as a whole per cent (0 when the total is 0), and as a bar fraction kept
/// within 0..1 whatever the server sent.
int sharePercent(double part, double total);
double shareFraction(double part, double total);

/// The latest day a report can be asked for: today in UTC, whatever the local date.
QDate latestDay(const QDateTime &nowUtc);

/// The report as the view shows it: badge, badgeHint, narrative, productivityTitle, breaksText,
/// productive/neutral/unproductive (per cent), productiveWidth/neutralWidth/unproductiveWidth,
/// legend (three texts), topApps/topSites ([{name, time}], at most 5), tasks, generatedText.
QVariantMap displayed(const QJsonObject &report);

} // namespace korvane::media::report
