/*
 * Declares lcSecurity, the category used by qCInfo calls in the security code.
 */
#pragma once

#include <QLoggingCategory>

namespace korvane::security {
Q_DECLARE_LOGGING_CATEGORY(lcSecurity)
}
