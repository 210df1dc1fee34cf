/*
 * Converts the server's workstation JSON into WorkstationRecord values, applies status events to
 * them, and turns records back into the QVariantMaps QML reads. Text is passed through
 * boundedText, and optional fields that are absent or of the wrong type become nullopt rather than
 * empty or zero. Ids are accepted as JSON numbers or strings. recordFromServer builds a whole
 * record, and withStatusEvent changes only the status, last-seen and capture fields of a copy.
 * recordToVariant and its helpers turn nullopt into an empty QVariant, so QML can tell "absent"
 * apart from "empty".
 */
#include "console/workstations/workstationrecord.h"

#include "console/net/jsonreader.h"
#include "console/ui/formats.h"

#include <QJsonArray>

namespace korvane::workstations {

namespace {

// Every text a record shows is cut to a sane length: a name of megabytes would stall the table.
QString text(const QJsonObject &object, const QString &key)
{
    // A missing or non-string value becomes an empty string, not nullopt.
    return boundedText(object.value(key).toString());
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    // Only a JSON string counts. A number, null or a missing key all give nullopt.
    const QJsonValue value = object.value(key);
    if (value.isString())
        return boundedText(value.toString());
    return std::nullopt;
}

std::optional<double> optionalNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // isDouble is true for any JSON number, integers included. A numeric string such as "42" gives
    // nullopt.
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

QVariant toVariant(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant toVariant(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QString initialsOf(const QString &employeeName)
{
    // Takes the first letter of each of the first two space-separated pieces and upper-cases the
    // result. "ana maria ruiz" gives "AM", and a blank name gives "?".
    const QStringList pieces = employeeName.trimmed().split(QLatin1Char(' '));
    QString initials;
    for (qsizetype i = 0; i < 2 && i < pieces.size(); ++i) {
        if (!pieces.at(i).isEmpty())
            initials += pieces.at(i).front();
    }
    initials = initials.toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

std::optional<TailscaleMismatch> tailscaleMismatchFrom(const QJsonObject &fields)
{
    // Only the mismatch timestamp decides whether a mismatch exists. Without it, the other
    // mismatch fields are ignored.
    const QString at = fields.value(QStringLiteral("mismatchedTailscaleUtc")).toString();
    if (at.isEmpty())
        return std::nullopt;
    TailscaleMismatch mismatch;
    mismatch.atUtc = at;
    mismatch.addresses = text(fields, QStringLiteral("mismatchedTailscaleAddresses"));
    const QString verdict = fields.value(QStringLiteral("mismatchedTailscaleVerdict")).toString();
    // Any verdict other than these three values leaves the verdict nullopt.
    if (verdict == QLatin1String("Mismatch") || verdict == QLatin1String("NotReported") ||
        verdict == QLatin1String("NotRegistered"))
        mismatch.verdict = verdict;
    // refused is false when the key is missing or is not a boolean.
    mismatch.refused = fields.value(QStringLiteral("mismatchedTailscaleRefused")).toBool(false);
    mismatch.dismissedUtc = optionalText(fields, QStringLiteral("mismatchedTailscaleDismissedUtc"));
    return mismatch;
}

QString lastSeenText(const std::optional<QString> &lastSeenUtc)
{
    return lastSeenUtc ? format::dateTime(*lastSeenUtc) : QStringLiteral("Never");
}

QString idOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A numeric id becomes its integer text, so 42 and "42" give the same id. Any other non-string
    // value, or a missing key, gives an empty string.
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

WorkstationRecord recordFromServer(const QJsonObject &server)
{
    WorkstationRecord record;
    record.id = idOf(server);
    record.employee = text(server, QStringLiteral("employeeName"));
    record.initials = initialsOf(record.employee);
    record.dept = text(server, QStringLiteral("department"));
    // email and netLabel are not read from the server object; both take format::unknown().
    record.email = format::unknown();
    record.vm = text(server, QStringLiteral("name"));
    record.vmId = text(server, QStringLiteral("vmCode"));
    record.ip = text(server, QStringLiteral("tailscaleAddress"));
    record.os = text(server, QStringLiteral("operatingSystem"));
    record.agent = text(server, QStringLiteral("agentVersion"));
    record.status = statusFromServer(server.value(QStringLiteral("status")).toString());
    record.captureState = optionalText(server, QStringLiteral("captureState"));
    record.captureDetail = optionalText(server, QStringLiteral("captureDetail"));
    record.cpu = optionalNumber(server, QStringLiteral("cpuPercent"));
    record.ram = optionalNumber(server, QStringLiteral("memoryPercent"));
    record.netLabel = format::unknown();
    record.lastSeenUtc = optionalText(server, QStringLiteral("lastSeenUtc"));
    // A missing or non-array "displays" gives an empty list. An entry that is not an object
    // becomes a display with empty text and zero numbers.
    const QJsonArray displays = server.value(QStringLiteral("displays")).toArray();
    record.displays.reserve(displays.size());
    for (const QJsonValue &value : displays) {
        const QJsonObject d = value.toObject();
        record.displays.append({idOf(d), d.value(QStringLiteral("displayIndex")).toInt(),
                                text(d, QStringLiteral("friendlyName")),
                                d.value(QStringLiteral("width")).toInt(),
                                d.value(QStringLiteral("height")).toInt()});
    }
    record.enrollmentState = text(server, QStringLiteral("enrollmentState"));
    record.tailscaleVerifiedUtc = optionalText(server, QStringLiteral("tailscaleVerifiedUtc"));
    record.reportedTailscaleAddresses = optionalText(server, QStringLiteral("reportedTailscaleAddresses"));
    record.tailscaleMismatch = tailscaleMismatchFrom(server);
    return record;
}

// The record is taken by value, so the caller's copy stays untouched and the patched copy is
// returned.
WorkstationRecord withStatusEvent(WorkstationRecord record, const QJsonObject &event)
{
    // The status is always replaced. The last-seen time changes only when the event carries it as
    // a string, so an event without it keeps the old time.
    record.status = statusFromServer(event.value(QStringLiteral("status")).toString());
    if (const auto seen = optionalText(event, QStringLiteral("lastSeenUtc")))
        record.lastSeenUtc = seen;
    // A present-but-null capture state clears both capture fields; an absent one keeps them.
    if (event.contains(QStringLiteral("captureState"))) {
        // When captureState is present, captureDetail is replaced as well, so a state sent without
        // a detail clears the old detail.
        record.captureState = optionalText(event, QStringLiteral("captureState"));
        record.captureDetail = optionalText(event, QStringLiteral("captureDetail"));
    }
    return record;
}

QVariantList displaysToVariant(const QList<DisplayInfo> &displays)
{
    QVariantList list;
    list.reserve(displays.size());
    for (const DisplayInfo &d : displays) {
        list.append(QVariantMap{{QStringLiteral("id"), d.id},
                                {QStringLiteral("displayIndex"), d.displayIndex},
                                {QStringLiteral("friendlyName"), d.friendlyName},
                                {QStringLiteral("width"), d.width},
                                {QStringLiteral("height"), d.height}});
    }
    return list;
}

QVariant mismatchToVariant(const std::optional<TailscaleMismatch> &mismatch)
{
    if (!mismatch)
        return {};
    // Optional mismatch fields go out as empty QVariants when unset. atUtc, addresses and refused
    // are always present.
    return QVariantMap{{QStringLiteral("addresses"), mismatch->addresses},
                       {QStringLiteral("verdict"), toVariant(mismatch->verdict)},
                       {QStringLiteral("atUtc"), mismatch->atUtc},
                       {QStringLiteral("refused"), mismatch->refused},
                       {QStringLiteral("dismissedUtc"), toVariant(mismatch->dismissedUtc)}};
}

QVariantMap recordToVariant(const WorkstationRecord &r)
{
    // Along with the stored fields, the map carries values derived from the record: the status
    // value, label, tone and pulse flag from status; captureLabel from captureState, or from an
    // empty string when it is absent; and lastSeen from r.lastSeen().
    return {{QStringLiteral("id"), r.id},
            {QStringLiteral("employee"), r.employee},
            {QStringLiteral("initials"), r.initials},
            {QStringLiteral("dept"), r.dept},
            {QStringLiteral("email"), r.email},
            {QStringLiteral("vm"), r.vm},
            {QStringLiteral("vmId"), r.vmId},
            {QStringLiteral("ip"), r.ip},
            {QStringLiteral("os"), r.os},
            {QStringLiteral("agent"), r.agent},
            {QStringLiteral("status"), statusValue(r.status)},
            {QStringLiteral("statusLabel"), statusLabel(r.status)},
            {QStringLiteral("statusTone"), statusTone(r.status)},
            {QStringLiteral("statusPulses"), statusPulses(r.status)},
            {QStringLiteral("captureState"), toVariant(r.captureState)},
            {QStringLiteral("captureDetail"), toVariant(r.captureDetail)},
            {QStringLiteral("captureLabel"), captureStateLabel(r.captureState.value_or(QString()))},
            {QStringLiteral("cpu"), toVariant(r.cpu)},
            {QStringLiteral("ram"), toVariant(r.ram)},
            {QStringLiteral("net"), toVariant(r.net)},
            {QStringLiteral("netLabel"), r.netLabel},
            {QStringLiteral("lastSeen"), r.lastSeen()},
            {QStringLiteral("lastSeenUtc"), toVariant(r.lastSeenUtc)},
            {QStringLiteral("displays"), displaysToVariant(r.displays)},
            {QStringLiteral("enrollmentState"), r.enrollmentState},
            {QStringLiteral("tailscaleVerifiedUtc"), toVariant(r.tailscaleVerifiedUtc)},
            {QStringLiteral("reportedTailscaleAddresses"), toVariant(r.reportedTailscaleAddresses)},
            {QStringLiteral("tailscaleMismatch"), mismatchToVariant(r.tailscaleMismatch)}};
}

} // namespace korvane::workstations
