#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

/// The Employees section's rules as pure functions.
namespace korvane::employees {

/// First letters of the first two blank-separated words of the trimmed name, upper-cased; "?" when empty.
QString accountInitials(const QString &displayName);

struct StatusBadge {
    QString label;
    QString tone; // "success", "warning", "neutral", "danger"
};
/// An account status's label and colour; an unknown status shows as it came, in grey.
StatusBadge accountStatusBadge(const QString &status);

/// The creation request from the add dialog, or the message that stops it.
struct CreationRequest {
    QString problem;
    QJsonObject body;
    bool ok() const { return problem.isEmpty(); }
};
/// Name and e-mail trimmed; all three required ("Name, email and a machine are all required.");
/// the job title trimmed and left out when blank.
CreationRequest creationRequestOf(const QString &displayName, const QString &email, const QString &virtualMachineId,
                                  const QString &jobTitle);

/// The monitoring history's two counted figures: "StreamAuthorized" events, and events that are
/// "StreamDenied" or whose result is not "Success" (each event counted once).
struct HistoryCounts {
    int sessionsStarted = 0;
    int deniedAttempts = 0;
    bool operator==(const HistoryCounts &) const = default;
};
HistoryCounts historyCountsOf(const QList<QJsonObject> &events);

/// An event's title: the catalogue's label of its type, else the raw type, else "Event".
QString historyEventTitle(const QString &eventType);

/// The "Break Today" text: "None" without break time, else the break wording of the workstation list.
QString breakTodayText(qint64 totalBreakSeconds);

/// "Employees", with " — {n} result" or " — {n} results" while a search is typed.
QString employeesHeading(const QString &searchText, int rows);

} // namespace korvane::employees
