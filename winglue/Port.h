#pragma once
#include "winglue/LongPath.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sys/types.h>
#include <vector>

class QObject;

// Every operating-system call the program's logic makes goes through this interface, so
// tests can give the main window a drive table of their own media.

struct RemovableDrive {
    QByteArray mountPoint; // where the medium is mounted now (empty: nowhere); the root of every destination path
    QByteArray deviceKey;  // the drive's slot (its sysfs device path); stays across media
    QByteArray source;     // the mounted device, such as /dev/sdb1
    dev_t fsDevice = 0;    // st_dev of the mounted file system
    QString label;         // the file system's label; empty when it has none or it is not known
    QByteArray fsType;     // the file system's type as the mount table names it
    QString uuid;          // the file system's UUID as udev names it ("1234-ABCD"); empty when not known
    // Bytes: the capacity of a mounted file system, the size of a partition mounted nowhere;
    // none when not known.
    std::optional<qint64> size;
    bool operator==(const RemovableDrive&) const = default;
};

struct FindData {
    quint32 attributes = 0;
    quint64 size = 0;
    qint64 lastWriteUtc = 0; // seconds since 1970-01-01 00:00 UTC
};

// Where a file lands: below the root of the medium's file system, never through a link.
struct MediumPath {
    QByteArray root;     // the medium's mount point
    QByteArray relative; // "a/b/x.txt"
    dev_t device = 0;    // the medium's file system; nothing is written on any other
};

// A file's identity on its file system.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// How a file copy ended.
enum class CopyOutcome {
    Copied,           // the data is in a temporary file, waiting for its name
    SourceUnreadable, // the source could not be opened or read to its end
    SourceFolderUnreadable, // the source's folder is not the folder listed (a link, a file or
                            // nothing stands there now) or cannot be opened
    SourceChanged,    // the source changed while it was read
    NameRefused,      // the medium takes no file of that name
    TooLarge,         // the medium's file system takes no file that large
    Exists,           // a file of that name is there and may not be replaced
    ReadOnly,         // the medium is write-protected
    NoMedium,         // the medium's file system is not mounted there
    MediumFull,       // the medium has no room left (ENOSPC, EDQUOT)
    CreateFailed,     // the file could not be made (full, or refused for another reason)
    WriteFailed,      // the data could not be written (full, or refused for another reason)
    MediumFailed,     // the medium failed to write or to flush (an I/O error): it is worn out
    ReadBackWrong,    // the medium gave back other bytes than were written: it is failing
};

class MediumFolders;

// A copy that has its data but not yet its name: an unnamed file, where the medium's file
// system makes them (it exists only while its handle is open), else a file in this run's work
// folder at the medium's root. Either way no file of the destination's folder is touched
// until it is committed, and no temporary is ever mistaken for a user's file.
struct MediumFolder;

struct Temporary {
    std::shared_ptr<MediumFolder> folder; // the folder it is to be named in, as the copy found it
    std::shared_ptr<FileHandle> file; // an unnamed temporary's handle, open until committed
    QByteArray workName;              // a named temporary's name in the work folder
    std::shared_ptr<FileHandle> workFolder; // where a named one lies
    bool unnamed() const { return workName.isEmpty(); }
    bool settled() const { return !file && workName.isEmpty(); } // named or dropped: nothing of it is held
};

// Bytes of the current file copied so far, and its size.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

class DirectWriter;
class SourceFiles;
class SourceReadAhead;

// Kernel copy methods that a file system pair refused, the writer of large files, the
// source folder open last and the sources read ahead; kept for a whole run.
struct CopyMethods {
    bool copyFileRange = true;
    bool sendfile = true;
    bool directWrites = true; // large files written past the page cache
    std::shared_ptr<DirectWriter> writer;
    std::shared_ptr<SourceFiles> sources;
    std::shared_ptr<SourceReadAhead> readAhead; // dropped when the sources may change meanwhile
};

struct CopyRequest {
    // The source folder: Src, below it, is opened without following a link in the folders
    // between them (OpenFolderBelow). Empty: Src is opened as it stands.
    QByteArray sourceRoot;
    bool failIfExists = true; // else an existing file may be replaced, unless Protected says no
    CopyProgress progress;
    // Asked with the identity and the name of a file that is there already.
    std::function<bool(const FileIdentity&, const QByteArray& relative)> isProtected;
    CopyMethods* methods = nullptr;
    MediumFolders* folders = nullptr; // required
    qint64 maxFileSize = -1;          // the medium's file system's limit; -1: none known
    // The sources to be copied after Src, in order, below the same root: read ahead when
    // Methods is given.
    std::span<const QByteArray> next;
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::CreateFailed;
    FindData copied;        // the source as it was copied
    Temporary temporary;    // the copy, which CommitFile gives its name
    FileIdentity identity;  // of the temporary, which becomes the destination
    quint64 sourceStamp = 0; // the source's identity and times as it was copied
    int error = 0;          // errno of the failure
};

// A copy to be read back, and its source: Source, below SourceRoot as the copy opened it.
// From and To: the bytes to compare (To -1: to the end), so that a large copy may be read
// back in parts at once.
struct CopyToVerify {
    QByteArray source;
    QByteArray sourceRoot;
    const CopyResult* copy = nullptr;
    qint64 from = 0;
    qint64 to = -1;
};

// Told the outcome of the copy at Index of a read-back's list.
using VerifiedCopy = std::function<void(qsizetype index, CopyOutcome outcome)>;

// A handle on a medium's file system, opened when a batch of writes begins: its flush
// reports every write-back error of that file system since then.
using MediumHandle = FileHandle;

// How a remount of a medium ended.
enum class RemountOutcome {
    Remounted,    // unmounted and mounted again: what is read through it now is read from the device
    NotRemovable, // not a removable drive of the drive list as it stands: nothing was done
    NoWay,        // neither the disk service nor this process may unmount and mount it: left as it was
    Busy,         // a process holds a file or folder open on it: left mounted as it was
    MountFailed,  // it was unmounted but could not be mounted again: it is mounted nowhere now
};

struct RemountResult {
    RemountOutcome outcome = RemountOutcome::NoWay;
    RemovableDrive drive; // Remounted: the drive as mounted afresh (its mount point may be another)
};

class Port {
public:
    virtual ~Port() = default;

    // The mounted removable volumes, ordered by mount point.
    virtual QList<RemovableDrive> RemovableDrives() = 0;
    // The drive in the slot Key with the medium that is mounted there now.
    virtual std::optional<RemovableDrive> DriveInSlot(const QByteArray& key) = 0;
    // The removable file systems that are in their drive but mounted nowhere, by the
    // desktop's disk service (none without one); their mount point is empty.
    virtual QList<RemovableDrive> UnmountedMedia() = 0;
    // Mounts the file system on Device (such as /dev/sdb1) as the desktop would, without
    // asking the user anything; false when it is not mounted.
    [[nodiscard]] virtual bool MountMedium(const QByteArray& device) = 0;
    // Calls Changed whenever the mount table changes, until called again (with none: never).
    virtual void WatchMounts(std::function<void()> changed) = 0;
    // Capacity of the whole medium in bytes, or none when it cannot be read.
    [[nodiscard]] virtual std::optional<qint64> DiskCapacity(const QByteArray& root) = 0;
    // Bytes still free on the medium, or none when the file system does not tell.
    [[nodiscard]] virtual std::optional<qint64> DiskFree(const QByteArray& root) = 0;
    // The largest file the medium's file system takes (4 GiB - 1 on FAT), or none.
    [[nodiscard]] virtual std::optional<qint64> MaxFileSize(const QByteArray& root) = 0;
    // Copies Src into a temporary for Dst, keeping its modification time and permission
    // bits. Nothing is left behind when it fails. The temporary becomes Dst by CommitFile
    // once its data is durable.
    [[nodiscard]] virtual CopyResult CopyFile(const QByteArray& src, const MediumPath& dst,
                                const CopyRequest& request) = 0;
    // Reads the copies back from the medium, past every cache of it, and compares each with
    // its source; for each: Copied when they are the same, ReadBackWrong when they differ,
    // MediumFailed when the medium cannot read it back, SourceChanged when the source is no
    // longer as it was copied. Verified, when given, is told each copy's outcome as soon as it
    // is known, on the calling thread, while the others are still read.
    [[nodiscard]] virtual std::vector<CopyOutcome> VerifyFiles(const QList<CopyToVerify>& copies,
                                                               const VerifiedCopy& verified) = 0;
    // Gives the temporary Dst's name: never over an existing file unless Replace.
    [[nodiscard]] virtual CopyOutcome CommitFile(const MediumPath& dst, const Temporary& temporary,
                                   bool replace, MediumFolders& folders) = 0;
    // Drops a temporary that will not be committed; one that cannot be removed is told in the
    // log, and a later run removes it with the work folder it lies in.
    virtual void DiscardFile(const Temporary& temporary, MediumFolders& folders) = 0;
    // Makes room for Count handles open at once (as far as the process may open them), so
    // that opening them never waits for the table of handles to grow.
    virtual void ReserveHandles(qsizetype count) = 0;
    // A handle for flushing the medium mounted at Root; invalid when it cannot be opened.
    [[nodiscard]] virtual MediumHandle OpenMedium(const QByteArray& root) = 0;
    // Flushes the medium's file system; false when any write since the handle was opened
    // failed. May block for long: callers run it off the user-interface thread.
    [[nodiscard]] virtual bool FlushMedium(const MediumHandle& medium) = 0;
    // The directory entry of one file (links followed), or none.
    [[nodiscard]] virtual std::optional<FindData> FindFirstFile(const QByteArray& path) = 0;
    // Milliseconds of a steady clock, modulo 2^32.
    virtual quint32 GetTickCount() = 0;
    // A plain blocking wait; a negative count waits 0.
    virtual void Sleep(qint64 ms) = 0;
    // Calls Then from the calling thread's event loop after Ms milliseconds (a negative count
    // waits 0), without blocking it meanwhile; never once Context is gone.
    virtual void After(qint64 ms, QObject* context, std::function<void()> then) = 0;
    // A tone; returns after Ms milliseconds, also without an audio device.
    virtual void Beep(int frequency, int ms) = 0;
    // Starts a wave file playing and returns at once; an unplayable file gives silence.
    virtual void PlaySound(const QString& waveFile) = 0;
    // Unmounts and ejects the removable medium mounted at Root; false for anything else.
    [[nodiscard]] virtual bool EjectMedia(const QByteArray& root) = 0;
    // Unmounts the medium of Drive and mounts it again, so that nothing read through the new
    // mount comes from what the kernel kept of the old one: through the desktop's disk service
    // where it serves the medium, else (as root) with the same device, type and options. Never
    // unmounts a busy medium, nor anything but a removable drive of the drive list. May block
    // for long (the unmount writes back what is cached): callers run it off the window's thread.
    [[nodiscard]] virtual RemountResult RemountMedium(const RemovableDrive& drive) = 0;
    // Whether the desktop's disk service, which ejects and mounts media, is there to ask
    // (running, or started when asked).
    [[nodiscard]] virtual bool HasDiskService() = 0;
    // Opens a document with the desktop's viewer; false when no viewer could be started.
    [[nodiscard]] virtual bool OpenDocument(const QString& path) = 0;
    // Shows a desktop notification, without waiting; nothing when no service shows them.
    virtual void Notify(const QString& summary, const QString& body) = 0;
};
