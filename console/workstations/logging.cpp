/*
 * Defines the workstations logging category, named korvane.workstations.
 */
#include "console/workstations/logging.h"

Q_LOGGING_CATEGORY(lcWorkstations, "korvane.workstations")
