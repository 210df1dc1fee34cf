/*
 * Defines the korvane.portal logging category that portal log messages use.
 */
#include "portal/logging.h"

Q_LOGGING_CATEGORY(lcPortal, "korvane.portal")
