/*
 * Defines the logging category the access classes use for failed reads.
 */
#include "console/access/logging.h"

Q_LOGGING_CATEGORY(lcAccess, "korvane.access")
