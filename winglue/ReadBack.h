#pragma once
#include "winglue/CopySession.h"

#include <QList>
#include <vector>

// Reads copies back from the medium past the page cache and compares them with their
// sources. Many reads are in flight at once (the kernel's asynchronous I/O), so that the
// device takes the reads of small files merged and those of a large file back to back. Where
// the file system takes no direct reads, a copy is read through the page cache once its cached
// pages are dropped (they are clean once flushed). See CopySession::VerifyFiles.
[[nodiscard]] std::vector<CopyOutcome> ReadBack(const QList<CopyToVerify>& copies, const VerifiedCopy& verified);
