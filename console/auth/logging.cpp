/*
 * Registers the auth logging category under the name "korvane.auth".
 */
#include "console/auth/logging.h"

Q_LOGGING_CATEGORY(lcAuth, "korvane.auth")
