/*
 * Defines the lcArchive logging category under the name korvane.archive.
 */
#include "shell/archive/logging.h"

Q_LOGGING_CATEGORY(lcArchive, "korvane.archive")
