#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <vector>

class TemporaryFile;

// A copy that has its data but not yet its name: an unnamed file, where the medium's file
// system makes them (it exists only while its handle is open), else a file in the session's
// work folder at the medium's root. Either way no file of the destination's folder is touched
// until it is committed, and no temporary is ever mistaken for a user's file. It has one
// owner at a time (it moves, it is never copied); one that is let go before it has its name
// is dropped.
class Temporary {
public:
    enum class State {
        Made,     // on the medium, its data being written
        Written,  // its data written, waiting for its name
        ReadBack, // its data read back from the medium and found as its source
        Named,    // it has its own name: nothing of it is held any more
        Dropped,  // removed, or never made: nothing of it is held
    };

    Temporary();
    Temporary(Temporary&& other) noexcept;
    Temporary& operator=(Temporary&& other) noexcept;
    ~Temporary();

    State state() const { return m_state; }
    // Written or read back: it waits for its name.
    bool waiting() const { return m_state == State::Written || m_state == State::ReadBack; }

private:
    friend class TemporaryFile; // the port's side of it, which moves it from state to state
    State m_state = State::Dropped;
    std::unique_ptr<TemporaryFile> m_file; // held while Made, Written or ReadBack
};

// Bytes of the current file copied so far, and its size.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

struct CopyRequest {
    // The source folder: Src, below it, is opened without following a link in the folders
    // between them (OpenFolderBelow). Empty: Src is opened as it stands.
    QByteArray sourceRoot;
    bool failIfExists = true; // else an existing file may be replaced, unless Protected says no
    CopyProgress progress;
    // Asked with the identity and the name of a file that is there already.
    std::function<bool(const FileIdentity&, const QByteArray& relative)> isProtected;
    qint64 maxFileSize = -1; // the medium's file system's limit; -1: none known
    // The sources to be copied after Src, in order, below the same root: read ahead.
    std::span<const QByteArray> next;
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::CreateFailed;
    FindData copied;        // the source as it was copied
    Temporary temporary;    // the copy, Written when Copied, which CommitFile gives its name
    FileIdentity identity;  // of the temporary, which becomes the destination
    quint64 sourceStamp = 0; // the source's identity and times as it was copied
    QByteArray sha256;      // the digest of the bytes copied, once TakeHash took it
    std::shared_future<QByteArray> hashing; // the digest while it is taken from the temporary
    int error = 0;          // errno of the failure
};

// Sets Copy's digest, waiting while it is taken from its temporary; false when the temporary
// could not be read whole for it.
[[nodiscard]] inline bool TakeHash(CopyResult& copy)
{
    if (copy.hashing.valid())
        copy.sha256 = copy.hashing.get();
    return copy.sha256.size() == 32;
}

// A copy to be read back, and its source: Source, below SourceRoot as the copy opened it.
// From and To: the bytes to compare (To -1: to the end), so that a large copy may be read
// back in parts at once, each part by one caller. Its temporary is ReadBack once every part
// compared equal.
struct CopyToVerify {
    QByteArray source;
    QByteArray sourceRoot;
    CopyResult* copy = nullptr;
    qint64 from = 0;
    qint64 to = -1;
};

// Told the outcome of the copy at Index of a read-back's list.
using VerifiedCopy = std::function<void(qsizetype index, CopyOutcome outcome)>;

// Taken when a batch of writes begins: its flush reports every write-back error of the
// medium's file system since then.
using FlushMark = FileHandle;

// The copying onto one medium, opened by Port::OpenSession when a run starts writing it and
// closed when the run moves to the next medium or ends. It holds the medium's lock, which keeps
// every other copy off it while the session lives, the medium's folders as the copies found
// them and its work folder, the kernel copy methods the medium refused, the
// writer of large files, the source folder open last, the sources read ahead, and the life of
// every temporary it made. Closing it drops the sources read ahead, closes the folders and
// removes the work folder with what is left in it: nothing of the medium is held any more.
// CopyFile is called from one thread; the flushes, read-backs and commits of a batch from
// others at the same time.
class CopySession {
public:
    // The handles a session makes room for at its start: the temporaries of two batches
    // (each holds a handle until it has its name), the medium's folders and the read-backs.
    static constexpr qsizetype kMaxHandles = 2 * 8192 + 4096;

    virtual ~CopySession() = default;

    // The medium it writes, as it was when the session was opened.
    virtual const RemovableDrive& Medium() const = 0;
    // Makes the folder Relative with its missing parents, never through a link and only on
    // the medium; false when it could not be made.
    [[nodiscard]] virtual bool MakeFolder(const QByteArray& relative) = 0;
    // Copies Src into a temporary for Dst, keeping its modification time and permission
    // bits. Nothing is left behind when it fails. The temporary becomes Dst by CommitFile
    // once its data is durable. MediumBusy, with nothing written, when another copy holds the
    // medium; SourceUnreadable when Src cannot be opened or read, whatever the medium does.
    [[nodiscard]] virtual CopyResult CopyFile(const QByteArray& src, const MediumPath& dst,
                                              const CopyRequest& request) = 0;
    // A mark for a flush, taken before the first write of a batch; invalid when the medium
    // cannot be opened.
    [[nodiscard]] virtual FlushMark MarkFlush() = 0;
    // Flushes the medium's file system; false when any write since Mark failed. May block
    // for long: callers run it off the user-interface thread.
    [[nodiscard]] virtual bool Flush(const FlushMark& mark) = 0;
    // Reads the copies back from the medium, past every cache of it, and compares each with
    // its source; for each: Copied when they are the same, ReadBackWrong when they differ,
    // MediumFailed when the medium cannot read it back, SourceChanged when the source is no
    // longer as it was copied. Verified, when given, is told each copy's outcome as soon as it
    // is known, on the calling thread, while the others are still read.
    [[nodiscard]] virtual std::vector<CopyOutcome> VerifyFiles(const QList<CopyToVerify>& copies,
                                                               const VerifiedCopy& verified) = 0;
    // Gives the temporary Dst's name, never over an existing file unless Replace: Named when
    // Copied, else Dropped.
    [[nodiscard]] virtual CopyOutcome CommitFile(const MediumPath& dst, Temporary& temporary, bool replace) = 0;
    // Lets go of what the page cache holds of the temporary's data, clean once it is flushed,
    // while the next batch is written: a remount of the medium would wait for it all at once.
    virtual void LetCachedPagesGo(const Temporary& temporary) = 0;
    // Drops a temporary that will not be committed; one that cannot be removed is told in the
    // log, and a later run removes it with the work folder it lies in.
    virtual void DiscardFile(Temporary& temporary) = 0;
    // Writes Bytes into a file at the medium's root named Name ("x.sha256"), never over a
    // file that is there: a name taken gets the next free one ("x~2.sha256", ...). The file
    // is written as a temporary, made durable, then named, and the name made durable: it is
    // there whole or not at all. The name it got; empty when it could not be written, with
    // Error (when given) set to the errno.
    [[nodiscard]] virtual QByteArray WriteCatalogue(const QByteArray& name, const QByteArray& bytes, int* error) = 0;
    // Whether the medium tells "A.txt" from "a.txt" (known once a copy opened it).
    [[nodiscard]] virtual bool TellsCaseApart() = 0;
    // Closes every folder and removes the work folder when it is empty: the medium may be
    // taken out now. The next copy opens them again.
    virtual void CloseFolders() = 0;
};
