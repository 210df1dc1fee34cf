#include "console/media/logging.h"

Q_LOGGING_CATEGORY(lcMedia, "korvane.media")
