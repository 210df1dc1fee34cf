/*
 * Pure string and JSON helpers for the Employees section. They share no state; each result depends
 * only on its arguments and on the audit catalogue label or the workstation break wording it hands
 * off to.
 */
#include "console/employees/employeerules.h"

#include "console/security/auditcatalogue.h"
#include "console/workstations/breaks.h"

#include <QRegularExpression>

namespace korvane::employees {

QString accountInitials(const QString &displayName)
{
    // Static, so the pattern is compiled once. Any run of whitespace splits the name, and
    // SkipEmptyParts drops empty words. Example: "  ana  maria lopez" gives "AM", and "   " gives
    // "?".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = displayName.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        initials += words.at(i).left(1).toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

StatusBadge accountStatusBadge(const QString &status)
{
    if (status == QLatin1String("Active"))
        return {QStringLiteral("Active"), QStringLiteral("success")};
    if (status == QLatin1String("PendingApproval"))
        return {QStringLiteral("Pending approval"), QStringLiteral("warning")};
    if (status == QLatin1String("Disabled"))
        return {QStringLiteral("Disabled"), QStringLiteral("neutral")};
    if (status == QLatin1String("Rejected"))
        return {QStringLiteral("Rejected"), QStringLiteral("danger")};
    // An unknown status, including an empty one, is shown exactly as given, with the neutral tone.
    return {status, QStringLiteral("neutral")};
}

CreationRequest creationRequestOf(const QString &displayName, const QString &email, const QString &virtualMachineId,
                                  const QString &jobTitle)
{
    const QString name = displayName.trimmed();
    const QString mail = email.trimmed();
    // Name and email are checked after trimming, so whitespace alone fails them; the machine id is
    // checked and sent exactly as given.
    if (name.isEmpty() || mail.isEmpty() || virtualMachineId.isEmpty())
        return {QStringLiteral("Name, email and a machine are all required."), {}};
    QJsonObject body{{QStringLiteral("email"), mail},
                     {QStringLiteral("displayName"), name},
                     {QStringLiteral("virtualMachineId"), virtualMachineId}};
    const QString title = jobTitle.trimmed();
    if (!title.isEmpty())
        body.insert(QStringLiteral("jobTitle"), title);
    // An empty problem is what makes ok() true.
    return {{}, body};
}

HistoryCounts historyCountsOf(const QList<QJsonObject> &events)
{
    HistoryCounts counts;
    for (const QJsonObject &event : events) {
        const QString type = event.value(QStringLiteral("eventType")).toString();
        // The two tests are independent, so a StreamAuthorized event whose result is not Success
        // counts in both figures. An event with no result also counts as denied. Example:
        // [Authorized/Success, Denied/Failure, Other/Success] gives 1 session and 1 denied
        // attempt.
        if (type == QLatin1String("StreamAuthorized"))
            ++counts.sessionsStarted;
        if (type == QLatin1String("StreamDenied") ||
            event.value(QStringLiteral("result")).toString() != QLatin1String("Success"))
            ++counts.deniedAttempts;
    }
    return counts;
}

QString historyEventTitle(const QString &eventType)
{
    // An empty type never reaches the catalogue.
    return eventType.isEmpty() ? QStringLiteral("Event") : security::auditEventLabel(eventType);
}

QString breakTodayText(qint64 totalBreakSeconds)
{
    // Zero or negative totals read "None"; positive totals go through the workstation list's break
    // wording as a double.
    return totalBreakSeconds > 0 ? workstations::breakDurationText(double(totalBreakSeconds)) : QStringLiteral("None");
}

QString employeesHeading(const QString &searchText, int rows)
{
    if (searchText.trimmed().isEmpty())
        return QStringLiteral("Employees");
    // A whitespace-only search counts as no search. Example: search "ann" with 1 row gives
    // "Employees — 1 result", and with 0 rows gives "Employees — 0 results".
    return QStringLiteral("Employees — %1 %2").arg(rows).arg(rows == 1 ? QStringLiteral("result") : QStringLiteral("results"));
}

} // namespace korvane::employees
