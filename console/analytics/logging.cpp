/*
 * Registers the analytics logging category under the name "korvane.analytics".
 */
#include "console/analytics/logging.h"

Q_LOGGING_CATEGORY(lcAnalytics, "korvane.analytics")
