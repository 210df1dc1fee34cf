#include "portal/portalrules.h"

#include "console/ui/formats.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>

namespace korvane::portal::rules {

Start startFor(const QUrl &address, bool hasToken)
{
    if (!resetTokenOf(address).isEmpty())
        return Start::Reset;
    return hasToken ? Start::Loading : Start::SignIn;
}

QString resetTokenOf(const QUrl &address)
{
    return QUrlQuery(address).queryItemValue(QStringLiteral("reset"), QUrl::FullyDecoded);
}

QString initials(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString letters = words.first().left(1);
    if (words.size() > 1)
        letters += words.last().left(1);
    return letters.toUpper();
}

QString firstWord(const QString &name)
{
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
}

QString forcedChangeProblem(const QString &temporary, const QString &next, const QString &confirm)
{
    if (temporary.isEmpty())
        return QStringLiteral("Enter the temporary password you were given.");
    if (next.size() < 12)
        return QStringLiteral("Your new password must be at least 12 characters.");
    if (next != confirm)
        return QStringLiteral("The two passwords do not match.");
    return {};
}

QJsonObject registrationBody(const QString &name, const QString &email, const QString &password,
                             const QString &vmCode, const QString &jobTitle)
{
    QJsonObject body{{QStringLiteral("email"), email.trimmed()},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("displayName"), name.trimmed()},
                     {QStringLiteral("vmCode"), vmCode.trimmed()}};
    if (!jobTitle.trimmed().isEmpty())
        body.insert(QStringLiteral("jobTitle"), jobTitle.trimmed());
    return body;
}

QJsonObject profileBody(const QString &name, const QString &jobTitle, const QString &phone)
{
    QJsonObject body{{QStringLiteral("displayName"), name.trimmed()}};
    if (!jobTitle.trimmed().isEmpty())
        body.insert(QStringLiteral("jobTitle"), jobTitle.trimmed());
    if (!phone.trimmed().isEmpty())
        body.insert(QStringLiteral("phone"), phone.trimmed());
    return body;
}

const QList<Section> &sections()
{
    static const QList<Section> list = {
        {QStringLiteral("overview"), QStringLiteral("Overview")},
        {QStringLiteral("activity"), QStringLiteral("My Activity")},
        {QStringLiteral("messages"), QStringLiteral("Messages")},
        {QStringLiteral("schedule"), QStringLiteral("Schedule")},
        {QStringLiteral("consent"), QStringLiteral("Consent & Privacy")},
        {QStringLiteral("profile"), QStringLiteral("Profile")},
    };
    return list;
}

QString sectionLabel(const QString &id)
{
    for (const Section &s : sections()) {
        if (s.id == id)
            return s.label;
    }
    return {};
}

const QList<SearchEntry> &searchEntries()
{
    static const QList<SearchEntry> list = [] {
        QList<SearchEntry> entries;
        for (const Section &s : sections())
            entries.append({s.label, QStringLiteral("Page"), s.id, QString(), s.label});
        const QString schedule = QStringLiteral("Schedule"), activity = QStringLiteral("My Activity"),
                      messages = QStringLiteral("Messages"), consent = QStringLiteral("Consent & Privacy"),
                      profile = QStringLiteral("Profile");
        entries += {
            {QStringLiteral("Take a break"), schedule, QStringLiteral("schedule"), {}, QStringLiteral("break pause rest timer")},
            {QStringLiteral("Work calendar"), schedule, QStringLiteral("schedule"), {}, QStringLiteral("calendar days worked month")},
            {QStringLiteral("Top applications"), activity, QStringLiteral("activity"), {},
             QStringLiteral("apps applications productivity time tracked")},
            {QStringLiteral("Message an administrator"), messages, QStringLiteral("messages"), QStringLiteral("message"),
             QStringLiteral("chat support help admin file emoji")},
            {QStringLiteral("Withdraw or grant consent"), consent, QStringLiteral("consent"), {},
             QStringLiteral("privacy audio microphone remote control consent")},
            {QStringLiteral("Change password"), profile, QStringLiteral("profile"), QStringLiteral("currentPassword"),
             QStringLiteral("password security")},
            {QStringLiteral("Upload photo"), profile, QStringLiteral("profile"), {}, QStringLiteral("avatar photo picture")},
            {QStringLiteral("Edit name, job title or phone"), profile, QStringLiteral("profile"), QStringLiteral("name"),
             QStringLiteral("name job title phone profile")},
        };
        return entries;
    }();
    return list;
}

QList<int> searchMatches(const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QList<int> found;
    if (needle.isEmpty()) {
        for (int i = 0; i < int(sections().size()); ++i)
            found.append(i);
        return found;
    }
    const QList<SearchEntry> &entries = searchEntries();
    for (int i = 0; i < int(entries.size()) && found.size() < 8; ++i) {
        const SearchEntry &e = entries[i];
        const QString haystack = (e.label + QLatin1Char(' ') + e.hint + QLatin1Char(' ') + e.keywords).toLower();
        if (haystack.contains(needle))
            found.append(i);
    }
    return found;
}

QString badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

std::optional<Break> readBreak(const QByteArray &body, bool *readable)
{
    if (readable)
        *readable = true;
    if (body.trimmed().isEmpty() || body.trimmed() == "null")
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.object();
    const QDateTime started = format::parseServerTime(object.value(QStringLiteral("startedUtc")).toString());
    const QJsonValue planned = object.value(QStringLiteral("plannedDurationSeconds"));
    if (!document.isObject() || !started.isValid() || !planned.isDouble()) {
        if (readable)
            *readable = false;
        return std::nullopt;
    }
    const QJsonValue ended = object.value(QStringLiteral("endedUtc"));
    if (ended.isString() && !ended.toString().isEmpty())
        return std::nullopt;
    return Break{started, planned.toInt()};
}

QVariantMap StatusItem::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("section"), section},
            {QStringLiteral("urgent"), urgent}};
}

int plannedMinutes(int plannedSeconds)
{
    return int(std::lround(plannedSeconds / 60.0));
}

QList<StatusItem> statusItems(int unread, const std::optional<Break> &onBreak, const QDateTime &now)
{
    QList<StatusItem> items;
    if (unread > 0)
        items.append({QStringLiteral("unread"),
                      unread == 1 ? QStringLiteral("1 new reply from your administrators")
                                  : QStringLiteral("%1 new replies from your administrators").arg(unread),
                      QStringLiteral("Open Messages to read them."), QStringLiteral("messages"), true});
    if (onBreak) {
        const qint64 elapsed = qMax<qint64>(0, onBreak->startedUtc.secsTo(now));
        const QString elapsedText = format::duration(double(elapsed));
        const int minutes = plannedMinutes(onBreak->plannedSeconds);
        if (elapsed > onBreak->plannedSeconds)
            items.append({QStringLiteral("break"), QStringLiteral("Your break is over its planned time"),
                          QStringLiteral("%1 so far · planned %2 min. Open Schedule to end it.").arg(elapsedText).arg(minutes),
                          QStringLiteral("schedule"), true});
        else
            items.append({QStringLiteral("break"), QStringLiteral("You are on a break"),
                          QStringLiteral("%1 of %2 min · screen keeps recording").arg(elapsedText).arg(minutes),
                          QStringLiteral("schedule"), false});
    }
    return items;
}

QString bellLabel(const QList<StatusItem> &items)
{
    const auto urgent = std::count_if(items.begin(), items.end(), [](const StatusItem &i) { return i.urgent; });
    if (urgent > 0)
        return QStringLiteral("Status, %1 needs attention").arg(urgent);
    if (items.size() == 1)
        return QStringLiteral("Status, 1 update");
    if (items.size() > 1)
        return QStringLiteral("Status, %1 updates").arg(items.size());
    return QStringLiteral("Status");
}

QString timerText(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString breakLine(qint64 elapsedSeconds, int plannedSeconds)
{
    const int minutes = plannedMinutes(plannedSeconds);
    if (elapsedSeconds > plannedSeconds)
        return QStringLiteral("Over your planned %1 min · screen keeps recording").arg(minutes);
    return QStringLiteral("of %1 min · screen keeps recording").arg(minutes);
}

int share(double part, double total)
{
    if (!(total > 0))
        return 0;
    return int(std::lround(part / total * 100.0));
}

std::optional<int> periodChange(double currentTotal, double doubleTotal)
{
    const double previous = qMax(0.0, doubleTotal - currentTotal);
    if (!(previous > 0))
        return std::nullopt;
    const int change = int(std::lround((currentTotal - previous) / previous * 100.0));
    if (change == 0)
        return std::nullopt;
    return change;
}

QString changeText(int change)
{
    return change > 0 ? QStringLiteral("+%1%").arg(change) : QStringLiteral("%1%").arg(change);
}

QList<QDate> lastSevenDays(const QDate &todayUtc)
{
    QList<QDate> days;
    for (int back = 6; back >= 0; --back)
        days.append(todayUtc.addDays(-back));
    return days;
}

QList<std::pair<int, int>> monthsOf(const QList<QDate> &days)
{
    QList<std::pair<int, int>> months;
    for (const QDate &d : days) {
        const std::pair<int, int> month{d.year(), d.month()};
        if (!months.contains(month))
            months.append(month);
    }
    return months;
}

int leadingBlanks(int year, int month)
{
    return QDate(year, month, 1).dayOfWeek() % 7; // Qt counts Monday 1 … Sunday 7
}

std::pair<int, int> shiftMonth(int year, int month, int delta)
{
    const QDate shifted = QDate(year, month, 1).addMonths(delta);
    return {shifted.year(), shifted.month()};
}

} // namespace korvane::portal::rules
