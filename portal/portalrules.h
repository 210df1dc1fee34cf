#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

/// The employee portal's rules as pure functions: what the views show follows from these.
namespace korvane::portal::rules {

/// Where the portal starts: a reset link wins over everything, then the stored token.
enum class Start { Reset, SignIn, Loading };
Start startFor(const QUrl &address, bool hasToken);
/// The reset token of a reset link; empty for none.
QString resetTokenOf(const QUrl &address);

/// First letters of the first and last words, upper-case; "?" for an empty name.
QString initials(const QString &name);
/// "Hi, {first word}" uses this; empty for an empty name.
QString firstWord(const QString &name);

/// The forced password change's checks, in order; empty when the change may be sent.
QString forcedChangeProblem(const QString &temporary, const QString &next, const QString &confirm);

/// Request bodies with trimmed texts; optional texts left out when empty.
QJsonObject registrationBody(const QString &name, const QString &email, const QString &password,
                             const QString &vmCode, const QString &jobTitle);
QJsonObject profileBody(const QString &name, const QString &jobTitle, const QString &phone);

/// The portal's sections, in navigation order.
struct Section {
    QString id;
    QString label;
};
const QList<Section> &sections();
QString sectionLabel(const QString &id);

/// One entry of the portal's search.
struct SearchEntry {
    QString label;
    QString hint;
    QString section;
    QString focus; // "" | "message" | "currentPassword" | "name"
    QString keywords;
};
const QList<SearchEntry> &searchEntries();
/// Indexes into searchEntries(): the six sections for an empty query, else at most 8 in table order.
QList<int> searchMatches(const QString &query);

/// The unread badge text: "" for none, "99+" above 99.
QString badgeText(int count);

/// An employee's break as the server sends it.
struct Break {
    QDateTime startedUtc;
    int plannedSeconds = 0;
};
/// Reads an `EmployeeBreak`; nothing for an empty body, an ended break or an unreadable one.
std::optional<Break> readBreak(const QByteArray &body, bool *readable = nullptr);

/// Items under the status bell, in order: unread replies, then the break.
struct StatusItem {
    QString id;
    QString title;
    QString detail;
    QString section;
    bool urgent = false;
    QVariantMap toMap() const;
};
QList<StatusItem> statusItems(int unread, const std::optional<Break> &onBreak, const QDateTime &now);
QString bellLabel(const QList<StatusItem> &items);

/// The break card's texts at a moment.
QString timerText(qint64 seconds);                                    // hh:mm:ss
int plannedMinutes(int plannedSeconds);                               // rounded
QString breakLine(qint64 elapsedSeconds, int plannedSeconds);         // "of 15 min · …" / "Over your planned …"

/// Shares and comparisons of the work summary.
int share(double part, double total);
/// The change against the previous period from the n-day and 2n-day totals; nothing when the previous
/// total is 0 or the change rounds to 0.
std::optional<int> periodChange(double currentTotal, double doubleTotal);
QString changeText(int change);

/// The seven UTC days ending today, oldest first, and the (year, month) pairs they span.
QList<QDate> lastSevenDays(const QDate &todayUtc);
QList<std::pair<int, int>> monthsOf(const QList<QDate> &days);
/// Cells before the first day of the month in a Sunday-first grid.
int leadingBlanks(int year, int month);
/// The month after or before (December → January of the next year).
std::pair<int, int> shiftMonth(int year, int month, int delta);

} // namespace korvane::portal::rules
