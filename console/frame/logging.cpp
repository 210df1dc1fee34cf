/*
 * Defines the frame's logging category, named "korvane.frame".
 */
#include "console/frame/logging.h"

Q_LOGGING_CATEGORY(lcFrame, "korvane.frame")
