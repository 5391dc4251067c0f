#pragma once
#include "winglue/Port.h"

// The file copy of the port: exclusive create or truncate, never through a link, kernel-side
// copy with a read/write fallback, modification time and permission bits kept, flushed to
// the medium, and no partial file left behind when anything fails.
CopyResult CopyOneFile(const QByteArray& src, const QByteArray& dst, const CopyRequest& request);
