/*
 * Turns a security violation record from the server into display pieces: a type chip, a severity
 * badge, trailing marks, the person, a detection line and banner counts over a list, plus local
 * times and the time left before an auto-release. Each function reads only its arguments, so a
 * given record, clock, locale and zone always give the same text. Fields that are missing or not
 * strings read as empty text through the local helper.
 */
#include "console/security/violationrules.h"

#include "console/ui/formats.h"

#include <QHash>

#include <cmath>

namespace korvane::security {

namespace {
QString text(const QJsonObject &o, const char *key)
{
    // Only string values count. A number or null under the key reads as empty, so callers test
    // isEmpty alone.
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
} // namespace

Chip violationTypeChip(const QString &type)
{
    // The table is built once, on the first call. Lookups are exact and case-sensitive.
    static const QHash<QString, Chip> known = {
        {QStringLiteral("PersonalAccountAccess"), {QStringLiteral("Personal account"), QStringLiteral("amber"), {}}},
        {QStringLiteral("UnauthorizedApplication"), {QStringLiteral("Unauthorized app"), QStringLiteral("amber"), {}}},
        {QStringLiteral("UnauthorizedSite"), {QStringLiteral("Blocked website"), QStringLiteral("amber"), {}}},
        {QStringLiteral("TamperAttempt"), {QStringLiteral("Tamper attempt"), QStringLiteral("red"), {}}},
        {QStringLiteral("RemovalAttempt"), {QStringLiteral("Removal attempt"), QStringLiteral("red"), {}}},
        {QStringLiteral("DnsMalwareBlocked"), {QStringLiteral("Malware domain"), QStringLiteral("red"), {}}},
        {QStringLiteral("DnsPhishingBlocked"), {QStringLiteral("Phishing domain"), QStringLiteral("red"), {}}},
        {QStringLiteral("VpnProxyDetected"), {QStringLiteral("VPN / proxy"), QStringLiteral("amber"), {}}},
        {QStringLiteral("TunnelDetected"), {QStringLiteral("Tunnel"), QStringLiteral("amber"), {}}},
        {QStringLiteral("DnsTamperDetected"), {QStringLiteral("DNS tampering"), QStringLiteral("red"), {}}},
        {QStringLiteral("CloudStorageUpload"), {QStringLiteral("Cloud upload"), QStringLiteral("amber"), {}}},
        {QStringLiteral("ArchiveUpload"), {QStringLiteral("Archive upload"), QStringLiteral("amber"), {}}},
        {QStringLiteral("LargeTransfer"), {QStringLiteral("Large transfer"), QStringLiteral("amber"), {}}},
        {QStringLiteral("GitHubUnapproved"), {QStringLiteral("Unapproved GitHub"), QStringLiteral("amber"), {}}},
        {QStringLiteral("PolicyBlocked"), {QStringLiteral("Policy block"), QStringLiteral("grey"), {}}},
        {QStringLiteral("TailscaleAddressMismatch"), {QStringLiteral("Unregistered machine"), QStringLiteral("red"), {}}},
    };
    const auto found = known.constFind(type);
    // An unknown type keeps its raw server name as the label, so it is still shown, in grey.
    return found != known.cend() ? *found : Chip{type, QStringLiteral("grey"), {}};
}

Chip severityBadge(const QString &severity)
{
    // An empty Chip tells callers to add no badge; violationMarks checks its text.
    if (severity.isEmpty() || severity == QStringLiteral("Informational") || severity == QStringLiteral("Low"))
        return {};
    // Any other severity keeps grey. For example, "Medium" gives MEDIUM in amber and "Critical"
    // gives CRITICAL in red.
    QString tone = QStringLiteral("grey");
    if (severity == QStringLiteral("Medium"))
        tone = QStringLiteral("amber");
    else if (severity == QStringLiteral("High") || severity == QStringLiteral("Critical"))
        tone = QStringLiteral("red");
    return {severity.toUpper(), tone, {}};
}

QString localDateTime(const QString &serverTime, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime moment = format::parseServerTime(serverTime);
    // A time that cannot be parsed is shown as it came rather than blank.
    return moment.isValid() ? format::dateTime(moment, locale, zone) : serverTime;
}

QString remainingTime(const QString &autoClearUtc, const QDateTime &nowUtc, const QLocale &locale,
                      const QTimeZone &zone)
{
    const QDateTime at = format::parseServerTime(autoClearUtc);
    if (!at.isValid())
        return autoClearUtc;
    const qint64 ms = nowUtc.msecsTo(at);
    // Zero or fewer milliseconds means the release moment has come or passed.
    if (ms <= 0)
        return QStringLiteral("releasing…");
    // The time left is rounded to the nearest minute. For example, 90 minutes 29 seconds gives 90,
    // shown as "1h 30m", and 59 minutes 40 seconds rounds to 60, shown as "1h 0m".
    const qint64 minutes = qint64(std::llround(double(ms) / 60000.0));
    const QString left = minutes >= 60 ? QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60)
                                       : QStringLiteral("%1m").arg(minutes);
    return left + QStringLiteral(" (") + format::time(at, locale, zone) + QLatin1Char(')');
}

bool isCleared(const QJsonObject &violation)
{
    const QJsonValue cleared = violation.value(QLatin1String("clearedUtc"));
    // An empty clearedUtc string counts as outstanding, just as a missing or null one does.
    return cleared.isString() && !cleared.toString().isEmpty();
}

QList<Chip> violationMarks(const QJsonObject &v, const QDateTime &nowUtc, const QLocale &locale,
                           const QTimeZone &zone)
{
    QList<Chip> marks;
    const bool cleared = isCleared(v);
    const Chip severity = severityBadge(text(v, "severity"));
    if (!severity.text.isEmpty())
        marks.append(severity);
    const QString policy = text(v, "policyLabel");
    // The policy mark appears only for records whose source is KorvaneDns and that name a policy.
    if (text(v, "source") == QStringLiteral("KorvaneDns") && !policy.isEmpty())
        marks.append({QStringLiteral("by ") + policy, QStringLiteral("grey"), {}});
    if (v.value(QLatin1String("lockoutInEffect")).toBool())
        marks.append({QStringLiteral("LOCKED"), QStringLiteral("red"), {}});
    // This applies only while the violation is outstanding, and only when it requires a lockout
    // and violationLockoutEnabled is false or absent.
    if (v.value(QLatin1String("requiresLockout")).toBool() && !cleared &&
        !v.value(QLatin1String("violationLockoutEnabled")).toBool())
        marks.append({QStringLiteral("LOCKOUT OFF"), QStringLiteral("amber"),
                      QStringLiteral("This violation would hold a full-screen notice, but Violation lockout is "
                                     "switched off for this machine.")});
    const QString autoClear = text(v, "autoClearUtc");
    // A cleared violation shows no auto-release mark, even if its autoClearUtc is still set.
    if (!cleared && !autoClear.isEmpty())
        marks.append({QStringLiteral("AUTO-RELEASE ") + remainingTime(autoClear, nowUtc, locale, zone),
                      QStringLiteral("amber"),
                      QStringLiteral("Auto-releases at ") + localDateTime(autoClear, locale, zone)});
    return marks;
}

QString violationPerson(const QJsonObject &v)
{
    // An empty string falls through like a missing one, so an empty employeeName yields the
    // Windows user.
    if (const QString name = text(v, "employeeName"); !name.isEmpty())
        return name;
    if (const QString user = text(v, "windowsUser"); !user.isEmpty())
        return user;
    return QStringLiteral("Unidentified user");
}

QString detectionLine(const QJsonObject &v, const QLocale &locale, const QTimeZone &zone)
{
    QString line = localDateTime(text(v, "detectedUtc"), locale, zone);
    if (const QString user = text(v, "windowsUser"); !user.isEmpty())
        line += QStringLiteral(" · ") + user;
    // The snapshot note appears when screenshotRef is missing or empty.
    if (text(v, "screenshotRef").isEmpty())
        line += QStringLiteral(" · no snapshot");
    return line;
}

Banners violationBanners(const QJsonArray &violations)
{
    int locked = 0;
    int off = 0;
    for (const QJsonValue &value : violations) {
        const QJsonObject v = value.toObject();
        // Cleared violations count toward neither banner, just as violationMarks gives them
        // neither mark.
        if (isCleared(v))
            continue;
        // Each bool adds 0 or 1. For example, two locked rows and one row that requires a lockout
        // with lockout disabled give locked 2 and off 1. That shows "2 machines …" and the
        // singular lockout-off text.
        locked += v.value(QLatin1String("lockoutInEffect")).toBool();
        off += v.value(QLatin1String("requiresLockout")).toBool() &&
               !v.value(QLatin1String("violationLockoutEnabled")).toBool();
    }
    Banners banners;
    if (locked == 1)
        banners.lockouts = QStringLiteral("1 machine is showing a lockout notice right now.");
    else if (locked > 1)
        banners.lockouts = QStringLiteral("%1 machines are showing a lockout notice right now.").arg(locked);
    if (off == 1)
        banners.lockoutOff = QStringLiteral("1 violation would show a full-screen notice, but Violation lockout "
                                            "is switched off for that machine.");
    else if (off > 1)
        banners.lockoutOff = QStringLiteral("%1 violations would show a full-screen notice, but Violation "
                                            "lockout is switched off for those machines.")
                                 .arg(off);
    return banners;
}

const QList<TimerPreset> &timerPresets()
{
    // The presets are ordered shortest first. DefaultTimerMinutes, 60, matches the "1 hour" entry.
    static const QList<TimerPreset> presets = {{15, QStringLiteral("15 min")},
                                               {60, QStringLiteral("1 hour")},
                                               {240, QStringLiteral("4 hours")},
                                               {1440, QStringLiteral("24 hours")}};
    return presets;
}

} // namespace korvane::security
