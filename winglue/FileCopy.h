#pragma once
#include "winglue/Port.h"

// The file copy of the port: exclusive create or truncate, kernel-side copy with a
// read/write fallback, modification time and permission bits kept, and no partial file
// left behind when anything fails.
CopyOutcome CopyOneFile(const QByteArray& src, const QByteArray& dst, bool failIfExists,
                        dev_t onDevice, const CopyProgress& progress);
