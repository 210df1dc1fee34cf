#include "console/live/logging.h"

Q_LOGGING_CATEGORY(lcLive, "korvane.live")
