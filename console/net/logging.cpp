#include "console/net/logging.h"

// Category "korvane.net", used by the network code for its debug and warning output.
Q_LOGGING_CATEGORY(lcNet, "korvane.net")
