#pragma once

#include <QString>
#include <QStringList>

/// The audit event types the server records, their labels and the result tones, as pure functions.
/// Every view that shows audit events (the logs, a workstation's history, an employee's) reads them here.
namespace korvane::security {

/// The 68 types in the order the type filter lists them.
const QStringList &auditEventTypes();

/// A type's label: the name with a space before each capital that follows a lower-case letter, except
/// for the types whose label is their own. An unknown type is shown as it is; none gives "—".
QString auditEventLabel(const QString &type);

/// A result's tone, compared without regard to case: "green" for success, "red" for denied and failed,
/// "amber" for abandoned, "grey" otherwise.
QString auditResultTone(const QString &result);

} // namespace korvane::security
