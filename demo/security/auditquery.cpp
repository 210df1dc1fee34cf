/*
 * Turns an audit request's query string into an AuditFilter, tests audit events against it, and
 * writes events out as JSON records and as CSV rows. auditFilterFrom trims and decodes each
 * parameter and reads the two time bounds as UTC. matches applies every non-empty criterion, and
 * all of them must pass. auditEventJson and auditcsv::row both take the source address from the
 * event's details through sourceAddressOf, so the list and the export agree. preamble is written
 * once before all rows, and its column order matches the order of row's cells.
 */
#include "demo/security/auditquery.h"

#include "demo/organisation.h"

#include <QJsonDocument>

namespace korvane::demo {

namespace {
// An absent or blank parameter gives an invalid QDateTime, which means "no bound". The text is
// tried with milliseconds first, then without. `*bad` is only ever set, never cleared, so one flag
// can collect errors from several calls. A time with no zone is taken as UTC rather than local;
// one with an offset is converted to UTC.
QDateTime readTime(const QUrlQuery &query, const QString &name, bool *bad)
{
    const QString text = query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid()) {
        *bad = true;
        return {};
    }
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC); // the contract's times are UTC
    return time.toUTC();
}

bool contains(const QString &haystack, const QString &needle)
{
    return haystack.contains(needle, Qt::CaseInsensitive);
}
} // namespace

QString sourceAddressOf(const AuditEvent &event)
{
    return event.details.value(QStringLiteral("sourceAddress")).toString();
}

// Ids and type must match exactly, with case counting. Both time bounds are inclusive. The
// free-text search matches if it occurs, ignoring case, in any of seven fields, including the
// type, the actor's name and email, and the compact JSON of the whole details object.
bool AuditFilter::matches(const AuditEvent &event) const
{
    if (!virtualMachineId.isEmpty() && event.virtualMachineId != virtualMachineId)
        return false;
    if (!actorId.isEmpty() && event.actorId != actorId)
        return false;
    if (!eventType.isEmpty() && event.type != eventType)
        return false;
    if (fromUtc.isValid() && event.atUtc < fromUtc)
        return false;
    if (toUtc.isValid() && event.atUtc > toUtc)
        return false;
    if (search.isEmpty())
        return true;
    return contains(event.result, search) || contains(sourceAddressOf(event), search) ||
           contains(event.summary, search) || contains(event.type, search) ||
           contains(event.actorName, search) || contains(event.actorEmail, search) ||
           contains(QString::fromUtf8(QJsonDocument(event.details).toJson(QJsonDocument::Compact)), search);
}

// Both times are read before the flag is checked, so one message covers a bad value in either.
// `*error` is written only on failure.
std::optional<AuditFilter> auditFilterFrom(const QUrlQuery &query, QString *error)
{
    const auto text = [&query](const char *name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).trimmed();
    };
    AuditFilter filter;
    filter.virtualMachineId = text("virtualMachineId");
    filter.actorId = text("actorId");
    filter.eventType = text("eventType");
    filter.search = text("search");
    bool bad = false;
    filter.fromUtc = readTime(query, QStringLiteral("fromUtc"), &bad);
    filter.toUtc = readTime(query, QStringLiteral("toUtc"), &bad);
    if (bad) {
        *error = QStringLiteral("fromUtc and toUtc must be ISO-8601 times.");
        return std::nullopt;
    }
    return filter;
}

QJsonObject auditEventJson(const AuditEvent &event)
{
    // id and result are written as they are. The other text fields go through textOrNull, and the
    // address comes from the details object.
    return {
        {QStringLiteral("id"), event.id},
        {QStringLiteral("utcTimestamp"), isoUtc(event.atUtc)},
        {QStringLiteral("eventType"), textOrNull(event.type)},
        {QStringLiteral("actorId"), textOrNull(event.actorId)},
        {QStringLiteral("vmId"), textOrNull(event.virtualMachineId)},
        {QStringLiteral("sourceAddress"), textOrNull(sourceAddressOf(event))},
        {QStringLiteral("result"), event.result},
        {QStringLiteral("summary"), textOrNull(event.summary)},
    };
}

namespace auditcsv {

// A value starting with =, +, -, @ or tab gets an apostrophe first, and the result is then checked
// for quoting. Example: =SUM(A1) becomes '=SUM(A1). The text say "hi", bye becomes "say ""hi"",
// bye", with the inner quotes doubled and the whole cell wrapped in quotes.
QString cell(const QString &text)
{
    QString value = text;
    // A spreadsheet runs a cell that starts like a formula; the apostrophe keeps it text.
    if (!value.isEmpty() && QStringLiteral("=+-@\t").contains(value.front()))
        value.prepend(QLatin1Char('\''));
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (!quote)
        return value;
    value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QByteArray preamble()
{
    // The three escaped bytes are the byte-order mark that the header declaration names, followed
    // by the nine column titles in the same order row writes its cells.
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           QByteArrayLiteral("Id,Timestamp (UTC),Event Type,Actor Id,Actor,VM Id,Source IP,Result,Summary\r\n");
}

QByteArray row(const AuditEvent &event)
{
    // The Actor column falls back to the email when the display name is empty.
    const QStringList cells = {
        cell(event.id),
        cell(isoUtc(event.atUtc)),
        cell(event.type),
        cell(event.actorId),
        cell(event.actorName.isEmpty() ? event.actorEmail : event.actorName),
        cell(event.virtualMachineId),
        cell(sourceAddressOf(event)),
        cell(event.result),
        cell(event.summary),
    };
    return cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

} // namespace auditcsv

} // namespace korvane::demo
