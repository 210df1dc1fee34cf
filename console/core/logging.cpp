/*
 * Defines the "korvane.core" logging category named lcCore.
 */
#include "console/core/logging.h"

Q_LOGGING_CATEGORY(lcCore, "korvane.core")
