/*
 * Stateless helpers for the software and held-file tabs that turn server JSON values into display
 * text, status badges and yes/no decisions, using nothing but their arguments.
 */
#include "console/workstations/approvalrules.h"

#include <QLocale>

namespace korvane::workstations {

QString heldFileSize(qint64 bytes)
{
    constexpr double Kb = 1024.0;
    const QLocale c = QLocale::c();
    // Negative sizes are clamped, so -5 shows as "0 B".
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(std::max<qint64>(bytes, 0));
    if (bytes < 1024 * 1024)
        return c.toString(bytes / Kb, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1024LL * 1024 * 1024)
        return c.toString(bytes / (Kb * Kb), 'f', 1) + QStringLiteral(" MB");
    // Anything from 1024³ bytes up lands here with two decimals, e.g. 3221225472 bytes gives "3.00
    // GB".
    return c.toString(bytes / (Kb * Kb * Kb), 'f', 2) + QStringLiteral(" GB");
}

bool isNewApp(bool fromBaseline, const QDateTime &firstSeenUtc, const QDateTime &now)
{
    // Apps from the baseline and apps without a valid first-seen time are never new.
    if (fromBaseline || !firstSeenUtc.isValid())
        return false;
    // 36 h is 129,600,000 ms. A first-seen time later than now gives a negative span and so counts
    // as new.
    return firstSeenUtc.msecsTo(now) < qint64(36) * 3600 * 1000;
}

QString requesterOf(const QJsonObject &request)
{
    const QString employee = request.value(QStringLiteral("employeeName")).toString();
    if (!employee.isEmpty())
        return employee;
    const QString user = request.value(QStringLiteral("windowsUser")).toString();
    // A missing key and an empty string are treated alike at both steps before the "Someone"
    // default.
    return user.isEmpty() ? QStringLiteral("Someone") : user;
}

QString shortDigest(const QString &sha256)
{
    return QStringLiteral("SHA-256 ") + sha256.left(16) + QStringLiteral("…");
}

Badge transferBadge(const QString &status)
{
    if (status == QLatin1String("Pending"))
        return {QStringLiteral("waiting"), QStringLiteral("warning")};
    if (status == QLatin1String("Approved"))
        return {QStringLiteral("approved"), QStringLiteral("success")};
    if (status == QLatin1String("Denied"))
        return {QStringLiteral("denied"), QStringLiteral("danger")};
    if (status == QLatin1String("Expired"))
        return {QStringLiteral("expired"), QStringLiteral("neutral")};
    if (status == QLatin1String("Used"))
        return {QStringLiteral("sent"), QStringLiteral("info")};
    // An unknown status keeps its raw text as the label.
    return {status, QStringLiteral("neutral")};
}

bool appMatches(const QJsonObject &app, const QString &needle)
{
    // needle is used as given, so the caller must lower-case it; an empty needle matches every
    // app.
    if (needle.isEmpty())
        return true;
    return app.value(QStringLiteral("name")).toString().toLower().contains(needle) ||
           app.value(QStringLiteral("publisher")).toString().toLower().contains(needle);
}

} // namespace korvane::workstations
