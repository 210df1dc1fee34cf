/*
 * Defines the lcDnsFilter logging category under the name korvane.dnsfilter.
 */
#include "console/dnsfilter/logging.h"

Q_LOGGING_CATEGORY(lcDnsFilter, "korvane.dnsfilter")
