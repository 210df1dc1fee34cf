/*
 * Defines the "korvane.rtc" logging category that this module's warnings are written to.
 */
#include "console/media-rtc/logging.h"

Q_LOGGING_CATEGORY(lcRtc, "korvane.rtc")
