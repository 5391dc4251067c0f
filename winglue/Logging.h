#pragma once
#include <QLoggingCategory>

// The program's log: what it absorbs on purpose (a refused permission change on FAT, a
// temporary that could not be removed, an eject that failed while nobody waits for it, ...)
// is told here, to standard error. QT_LOGGING_RULES="brindlemar.warning=false" silences it.
Q_DECLARE_LOGGING_CATEGORY(lcBrindlemar)
