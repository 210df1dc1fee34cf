#pragma once

#include <QStringList>

namespace korvane::demo {

// Every audit event type the server records, grouped as the console's filter lists them.
const QStringList &auditEventTypes();

} // namespace korvane::demo
