#pragma once
#include "winglue/CopySession.h"
#include "winglue/MediumFolders.h"

#include <atomic>
#include <future>

// The file copy of a session. A copy is written into a temporary (an unnamed file, or a file
// in the session's work folder on a medium that makes no unnamed files) and gets its own name
// only when committed, once the caller has made its data durable, so no cut file ever carries
// a real name and no temporary is ever left in a folder of the user's. Every folder from the
// medium's root on is opened without following links, on the medium's own file system only.
// Large files are written past the page cache.

class DirectWriter;
class SourceFiles;
class SourceReadAhead;

// Kernel copy methods that a file system pair refused, the writer of large files, the
// source folder open last and the sources read ahead; kept for a session.
struct CopyMethods {
    bool copyFileRange = true;
    bool sendfile = true;
    bool directWrites = true; // large files written past the page cache
    std::shared_ptr<DirectWriter> writer;
    std::shared_ptr<SourceFiles> sources;
    std::shared_ptr<SourceReadAhead> readAhead;
};

// What a temporary holds on the medium, and the moves of a Temporary from state to state.
// Dropped with it: an unnamed one goes with its handle, a named one is removed.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    bool unnamed() const { return workName.isEmpty(); }

    std::shared_ptr<MediumFolder> folder;   // the folder it is to be named in, as the copy found it
    FileHandle file;                        // an unnamed one's handle, which reads
    QByteArray workName;                    // a named one's name in the work folder
    std::shared_ptr<FileHandle> workFolder; // where a named one lies
    qint64 size = 0;                        // its bytes, once Written
    std::shared_future<QByteArray> hashing; // its digest taken from it: waited for when it goes
    std::atomic<qint64> compared = 0;       // bytes read back and found as the source's

    // A new temporary, Made, holding File.
    static Temporary Made(std::unique_ptr<TemporaryFile> file);
    // What Temporary holds; none once it is Named or Dropped.
    static TemporaryFile* Of(const Temporary& temporary) { return temporary.m_file.get(); }
    // Its data is written.
    static void Written(Temporary& temporary);
    // Bytes more of it were read back and found as the source's: ReadBack once all were. Its
    // parts may be read back on several threads at once.
    static void PartReadBack(Temporary& temporary, qint64 bytes);
    // What the page cache holds of its data is let go (its handle's flags untouched).
    static void LetCachedPagesGo(const Temporary& temporary);
    // It has its name (its file is let go, nothing removed), or it is dropped.
    static void Named(Temporary& temporary);
    static void Dropped(Temporary& temporary);
};

[[nodiscard]] CopyResult CopyToTemporary(const QByteArray& src, const MediumPath& dst, const CopyRequest& request,
                                         MediumFolders& folders, CopyMethods& methods);
// Named when Copied, else Dropped.
[[nodiscard]] CopyOutcome CommitTemporary(const MediumPath& dst, Temporary& temporary, bool replace,
                                          MediumFolders& folders);
// A handle that reads a copy on the medium: a temporary's with Flags (O_DIRECT, O_NOATIME,
// the latter dropped where the medium refuses it), an unnamed one's own, whose open file's
// flags then are those, else one opened anew and held here; or a handle of a named file,
// held here. Invalid, with errno set, when there is none.
class CopyReader {
public:
    CopyReader() = default;
    CopyReader(const Temporary& temporary, int flags);
    explicit CopyReader(FileHandle opened) : m_opened(std::move(opened)), m_fd(m_opened.fd()) {}
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    FileHandle m_opened;
    int m_fd = -1;
};
