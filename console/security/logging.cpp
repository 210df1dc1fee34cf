/*
 * Defines the security logging category; Qt logging rules can filter it by name.
 */
#include "console/security/logging.h"

namespace korvane::security {
Q_LOGGING_CATEGORY(lcSecurity, "korvane.security")
}
