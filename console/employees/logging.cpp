/*
 * Defines the lcEmployees logging category, named "korvane.employees".
 */
#include "console/employees/logging.h"

Q_LOGGING_CATEGORY(lcEmployees, "korvane.employees")
