#pragma once
#include "winglue/Port.h"

#include <QString>

// The exchange dialog's second line: why the next medium is asked for. Outcome is how the
// last attempt ended; FileName and Size are those of the file it was for.
QString ExchangeCause(CopyOutcome outcome, bool mediumFailed, const QByteArray& fileName, quint64 size);
