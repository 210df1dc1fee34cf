/*
 * Defines the logging category for the administration section's debug output.
 */
#include "console/administration/logging.h"

Q_LOGGING_CATEGORY(lcAdministration, "korvane.administration")
