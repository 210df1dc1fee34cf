/*
 * Helpers for the frame that keep no state. They filter and pick sections, name icons, build the
 * stream window's address, and turn the polled JSON arrays into lists of maps holding vmId,
 * employeeName and any extra fields. FrameViewModel passes in the allowed sections, the current
 * section and the arrays it reads.
 */
#include "console/frame/navigation.h"

#include "console/net/jsonreader.h"

#include <QHash>
#include <QJsonObject>
#include <QUrl>
#include <QVariantMap>

namespace korvane::frame {

namespace {

const QString Dns = QStringLiteral("korvanedns");

// Ids arrive as numbers or strings depending on the list; the console keys workstations by text.
QString idText(const QJsonValue &value)
{
    // A numeric id of 42 becomes "42" rather than "42.0"; any other value goes through toString().
    return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
}

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QVariantMap entryOf(const QJsonObject &object, const QStringList &extraFields)
{
    // Every entry has vmId and employeeName; each extra field is added as text, and a missing
    // field reads as an empty string through toString().
    QVariantMap entry{{QStringLiteral("vmId"), idText(object.value(QStringLiteral("virtualMachineId")))},
                      {QStringLiteral("employeeName"), boundedText(object.value(QStringLiteral("employeeName")).toString())}};
    for (const QString &field : extraFields)
        entry.insert(field, boundedText(object.value(field).toString()));
    return entry;
}

QVariantList entriesOf(const QJsonArray &array, const QStringList &extraFields)
{
    QVariantList list;
    for (const QJsonValue &value : array) {
        // Items that are not objects are skipped rather than turned into empty entries.
        if (value.isObject())
            list.append(entryOf(value.toObject(), extraFields));
    }
    return list;
}

} // namespace

QStringList visibleSections(const QStringList &allowed, bool dnsFilteringEnabled)
{
    QStringList visible = allowed;
    // The DNS section is removed only when this is false; the caller also passes true while the
    // status is unreadable.
    if (!dnsFilteringEnabled)
        visible.removeAll(Dns);
    return visible;
}

QString checkedSection(const QStringList &allowed, const QString &current)
{
    // An empty allowed list keeps the current section; otherwise a disallowed section falls back
    // to the first allowed one.
    if (allowed.isEmpty() || allowed.contains(current))
        return current;
    return allowed.first();
}

bool searchApplies(const QString &section)
{
    return section == QLatin1String("dashboard") || section == QLatin1String("vms")
        || section == QLatin1String("employees");
}

QString sectionIcon(const QString &section)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("dashboard"), QStringLiteral("dashboard")},
        {QStringLiteral("live"), QStringLiteral("videocam")},
        {QStringLiteral("vms"), QStringLiteral("computer")},
        {QStringLiteral("employees"), QStringLiteral("people")},
        {QStringLiteral("messages"), QStringLiteral("chat")},
        {QStringLiteral("recordings"), QStringLiteral("video_library")},
        {QStringLiteral("screenshots"), QStringLiteral("photo_library")},
        {QStringLiteral("security"), QStringLiteral("security")},
        {QStringLiteral("logs"), QStringLiteral("receipt_long")},
        {QStringLiteral("analytics"), QStringLiteral("insights")},
        {QStringLiteral("admins"), QStringLiteral("admin")},
        {QStringLiteral("policies"), QStringLiteral("policy")},
        {QStringLiteral("korvanedns"), QStringLiteral("dns")},
        {QStringLiteral("settings"), QStringLiteral("settings")},
    };
    // Sections without an entry get the "info" icon.
    return icons.value(section, QStringLiteral("info"));
}

QString streamAddress(const QString &vmId, const QString &vmName, const QString &employee, const QString &fromPath)
{
    // From "/vms" with vmId "7", vmName "A B" and employee "x", this gives
    // "/vms?view=stream&vmId=7&vmName=A%20B&employee=x"; a path that does not start with "/" is
    // replaced by "/".
    const QString path = fromPath.startsWith(QLatin1Char('/')) ? fromPath : QStringLiteral("/");
    return QStringLiteral("%1?view=stream&vmId=%2&vmName=%3&employee=%4")
        .arg(path, encoded(vmId), encoded(vmName), encoded(employee));
}

QVariantList lockedOutFrom(const QJsonArray &violations)
{
    QJsonArray locking;
    for (const QJsonValue &value : violations) {
        // Only violations whose lockoutInEffect is true count; an item that is not an object reads
        // as false.
        if (value.toObject().value(QStringLiteral("lockoutInEffect")).toBool())
            locking.append(value);
    }
    return entriesOf(locking, {});
}

QVariantList maintenanceFrom(const QJsonArray &entries)
{
    return entriesOf(entries, {});
}

QVariantList pendingInstallsFrom(const QJsonArray &requests)
{
    return entriesOf(requests, {QStringLiteral("processName")});
}

QVariantList pendingTransfersFrom(const QJsonArray &requests)
{
    return entriesOf(requests, {QStringLiteral("fileName"), QStringLiteral("site")});
}

QStringList vmIdsOf(const QVariantList &entries)
{
    QStringList ids;
    for (const QVariant &entry : entries) {
        const QString id = entry.toMap().value(QStringLiteral("vmId")).toString();
        // Empty ids are skipped and each id appears once, in the order first seen.
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

} // namespace korvane::frame
