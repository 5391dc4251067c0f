/*
 * Defines the log category that warnings elsewhere in the program use.
 */
#include "winglue/Logging.h"

Q_LOGGING_CATEGORY(lcBrindlemar, "brindlemar")
