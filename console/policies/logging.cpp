/*
 * Declares the logging category under which the policy code writes its log messages.
 */
#include "console/policies/logging.h"

Q_LOGGING_CATEGORY(lcPolicies, "korvane.policies")
