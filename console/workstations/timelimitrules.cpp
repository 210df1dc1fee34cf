/*
 * Pure helpers for time limits. limitRequestOf checks the typed form and builds the JSON body to
 * send, and limitFormOf fills the form back from a stored rule. The other functions format a limit
 * card's name, duration, used share, tone and reset time, and supply the preset chips. The only
 * state kept between calls is the two preset lists, built once.
 */
#include "console/workstations/timelimitrules.h"

#include "console/ui/formats.h"

#include <QLocale>

#include <cmath>

namespace korvane::workstations {

LimitRequest limitRequestOf(const LimitForm &form, const QString &virtualMachineId)
{
    const QString target = form.target.trimmed();
    // Checks run in order, and the first failure's message is returned with an empty body.
    if (target.isEmpty())
        return {QStringLiteral("Enter a website or an app."), {}};
    bool number = false;
    const double minutes = form.minutes.trimmed().toDouble(&number);
    // Decimal forms of whole numbers pass, so "10.0" becomes 10. "10.5", "0" and "abc" fail.
    if (!number || !std::isfinite(minutes) || minutes != std::floor(minutes) || minutes < 1)
        return {QStringLiteral("The time must be a whole number of minutes, at least 1."), {}};
    // Any repeat other than "Once", including an empty one, is treated as daily, and the body then
    // says "Daily".
    const bool daily = form.repeat != QLatin1String("Once");
    if (daily && minutes > 1440)
        return {QStringLiteral("A daily limit can be at most 1440 minutes (a whole day)."), {}};
    // So "Once" with "2000" passes, while a daily limit of "2000" fails the 1440 check.
    if (!daily && minutes > 43200)
        return {QStringLiteral("A one-time limit can be at most 43200 minutes (30 days)."), {}};
    const QString label = form.label.trimmed();
    // kind is sent as given; only target and label are trimmed.
    return {{},
            QJsonObject{
                {QStringLiteral("enabled"), true},
                {QStringLiteral("virtualMachineId"),
                 virtualMachineId.isEmpty() ? QJsonValue() : QJsonValue(virtualMachineId)},
                {QStringLiteral("kind"), form.kind},
                {QStringLiteral("target"), target},
                {QStringLiteral("label"), label.isEmpty() ? QJsonValue() : QJsonValue(label)},
                {QStringLiteral("allowanceMinutes"), int(minutes)},
                {QStringLiteral("repeat"), daily ? QStringLiteral("Daily") : QStringLiteral("Once")},
            }};
}

LimitForm limitFormOf(const QJsonObject &rule)
{
    LimitForm form;
    // A missing kind or repeat falls back to Website or Daily. A missing allowanceMinutes reads
    // "0", which limitRequestOf would reject.
    form.kind = rule.value(QStringLiteral("kind")).toString(QStringLiteral("Website"));
    form.target = rule.value(QStringLiteral("target")).toString();
    form.label = rule.value(QStringLiteral("label")).toString();
    form.minutes = QString::number(rule.value(QStringLiteral("allowanceMinutes")).toInt());
    form.repeat = rule.value(QStringLiteral("repeat")).toString(QStringLiteral("Daily"));
    return form;
}

QString limitDuration(double seconds)
{
    // NaN, infinity and negative values become 0. Other values round to the nearest second, so
    // 59.6 reads "1 min".
    const qint64 s = std::isfinite(seconds) ? std::max<qint64>(0, qint64(std::llround(seconds))) : 0;
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min").arg(s / 60);
    const qint64 hours = s / 3600;
    const qint64 minutes = (s % 3600) / 60;
    // For example, 3725 s is 1 h with 125 s left, shown as "1 h 2 min"; 7200 s reads "2 h".
    return minutes == 0 ? QStringLiteral("%1 h").arg(hours) : QStringLiteral("%1 h %2 min").arg(hours).arg(minutes);
}

QString limitName(const QJsonObject &rule)
{
    const QString target = rule.value(QStringLiteral("target")).toString();
    // Only the label is trimmed, so a label of spaces counts as none.
    const QString label = rule.value(QStringLiteral("label")).toString().trimmed();
    return label.isEmpty() ? target : QStringLiteral("%1 (%2)").arg(label, target);
}

double usedPercent(double secondsUsed, double allowanceSeconds)
{
    // The negated test also sends NaN, zero and negative allowances to 100. For example, 90 of 120
    // seconds gives 75.
    if (!(allowanceSeconds > 0))
        return 100;
    return std::clamp(secondsUsed / allowanceSeconds * 100.0, 0.0, 100.0);
}

QString limitTone(bool enabled, bool exhausted, double percent)
{
    // A rule that is off stays neutral even when exhausted, and exhaustion outranks the
    // percentage.
    if (!enabled)
        return QStringLiteral("neutral");
    if (exhausted)
        return QStringLiteral("danger");
    if (percent >= 80)
        return QStringLiteral("warning");
    return QStringLiteral("info");
}

QString resetsText(const QString &periodEndsUtc, const QTimeZone &zone)
{
    const QDateTime end = format::parseServerTime(periodEndsUtc);
    // An unparsable end gives the empty string, so no reset text is shown.
    if (!end.isValid())
        return {};
    const QDateTime local = end.toTimeZone(zone);
    // The weekday name follows the default QLocale, and the hour has no leading zero.
    return QStringLiteral("resets ") + QLocale().toString(local, QStringLiteral("ddd h:mm"));
}

const QList<LimitPreset> &limitPresets(const QString &kind)
{
    // Both lists are built on the first call and returned by reference for the rest of the
    // program.
    static const QList<LimitPreset> websites = {
        {QStringLiteral("Gmail"), QStringLiteral("mail.google.com")},
        {QStringLiteral("YouTube"), QStringLiteral("www.youtube.com")},
        {QStringLiteral("WhatsApp Web"), QStringLiteral("web.whatsapp.com")},
        {QStringLiteral("Facebook"), QStringLiteral("www.facebook.com")},
        {QStringLiteral("Instagram"), QStringLiteral("www.instagram.com")},
        {QStringLiteral("TikTok"), QStringLiteral("www.tiktok.com")},
        {QStringLiteral("X / Twitter"), QStringLiteral("x.com")},
        {QStringLiteral("Netflix"), QStringLiteral("www.netflix.com")},
    };
    static const QList<LimitPreset> apps = {
        {QStringLiteral("Outlook"), QStringLiteral("outlook")},   {QStringLiteral("Teams"), QStringLiteral("ms-teams")},
        {QStringLiteral("WhatsApp"), QStringLiteral("whatsapp")}, {QStringLiteral("Spotify"), QStringLiteral("spotify")},
        {QStringLiteral("Discord"), QStringLiteral("discord")},   {QStringLiteral("Steam"), QStringLiteral("steam")},
    };
    // Any kind other than "App" gets the website presets.
    return kind == QLatin1String("App") ? apps : websites;
}

} // namespace korvane::workstations
