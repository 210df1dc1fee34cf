/*
 * Defines the lcUi logging category under the name "korvane.ui".
 */
#include "console/ui/logging.h"

Q_LOGGING_CATEGORY(lcUi, "korvane.ui")
