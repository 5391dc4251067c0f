#pragma once
#include "winglue/MediumFolders.h"
#include "winglue/Port.h"

// The file copy of the port. A copy is written into a temporary (an unnamed file, or a file in
// the run's work folder on a medium that makes no unnamed files) and gets its own name only
// when committed, once the caller has made its data durable, so no cut file ever carries a
// real name and no temporary is ever left in a folder of the user's. Every folder from the
// medium's root on is opened without following links, on the medium's own file system only.
// Large files are written past the page cache.

[[nodiscard]] CopyResult CopyToTemporary(const QByteArray& src, const MediumPath& dst,
                                         const CopyRequest& request);
[[nodiscard]] CopyOutcome CommitTemporary(const MediumPath& dst, const Temporary& temporary,
                                          bool replace, MediumFolders& folders);
// A handle that reads a temporary with Flags (O_DIRECT, O_NOATIME, the latter dropped where
// the medium refuses it): an unnamed one's own, whose open file's flags then are those, else
// one opened anew and held here. Invalid, with errno set, when there is none.
class TemporaryReader {
public:
    TemporaryReader() = default;
    TemporaryReader(const Temporary& temporary, int flags);
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    FileHandle m_opened;
    int m_fd = -1;
};
// A named temporary that cannot be removed is told in the log; it goes with its work folder.
void DiscardTemporary(const Temporary& temporary);

// Why a file or folder could not be made in the folder open at Folder (errno Error). A medium
// that answers EPERM for every refused name and for a full directory alike (fusefat) is asked
// once more with a plain name.
CopyOutcome CreateFailure(int folder, int error);
