#pragma once
#include "winglue/Port.h"

// The file copy of the port. A copy is written under a temporary name in its folder on the
// medium ("." + name + ".brindlemar-part") and renamed to its own name only when committed,
// once the caller has made its data durable, so no cut file ever carries a real name. Every
// folder from the medium's root on is opened without following links, on the medium's own
// file system only.

[[nodiscard]] CopyResult CopyToTemporary(const QByteArray& src, const MediumPath& dst,
                                         const CopyRequest& request);
[[nodiscard]] CopyOutcome CommitTemporary(const MediumPath& dst, const QByteArray& temporary,
                                          bool replace, FolderCache* folders);
// A temporary that cannot be removed is told in the log.
void DiscardTemporary(const MediumPath& dst, const QByteArray& temporary, FolderCache* folders);

// The temporary's name for a file name: hidden, recognisable, at most 255 bytes.
QByteArray TemporaryName(const QByteArray& name);
bool IsTemporaryName(const QByteArray& name);
