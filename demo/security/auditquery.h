#pragma once

#include "demo/audittrail.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace korvane::demo {

// What a list or export of the audit trail asks for; an empty member does not filter.
struct AuditFilter {
    QString virtualMachineId;
    QString actorId;
    QString eventType;
    QDateTime fromUtc;
    QDateTime toUtc;
    QString search; // case-insensitive, over the result, source address, summary and details

    bool matches(const AuditEvent &event) const;
};

// The filter of a request's query; nothing (and the reason) when a time cannot be read.
std::optional<AuditFilter> auditFilterFrom(const QUrlQuery &query, QString *error);

// The server's AuditEvent record.
QJsonObject auditEventJson(const AuditEvent &event);
QString sourceAddressOf(const AuditEvent &event);

// The export file: UTF-8 with a byte-order mark, a header row, CRLF line ends, RFC 4180 quoting, and
// cells that a spreadsheet would run as a formula prefixed with an apostrophe.
namespace auditcsv {
QByteArray preamble(); // the byte-order mark and the header row
QByteArray row(const AuditEvent &event);
QString cell(const QString &text);
} // namespace auditcsv

} // namespace korvane::demo
