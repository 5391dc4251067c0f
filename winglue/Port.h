#pragma once
#include "winglue/LongPath.h"

#include <QByteArray>
#include <QDateTime>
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
    MediumBusy,       // another copy is writing the medium
    FolderOffMedium,  // a folder on the way is a link, or another file system is mounted on it
    LostOnMedium,     // committed, then not found whole when its medium was mounted afresh
    NotMountedAgain,  // committed on a medium that was unmounted to be proven and not mounted again
};

class CopySession;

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
    // A copy session on the medium mounted in Drive: its copies, flushes, read-backs and
    // commits (winglue/CopySession.h). Room is made for the handles a session holds at once,
    // as far as the process may open them.
    [[nodiscard]] virtual std::unique_ptr<CopySession> OpenSession(const RemovableDrive& drive) = 0;
    // The directory entry of one file (links followed), or none.
    [[nodiscard]] virtual std::optional<FindData> FindFirstFile(const QByteArray& path) = 0;
    // Milliseconds of a steady clock, modulo 2^32.
    virtual quint32 GetTickCount() = 0;
    // The wall clock: the local date and time now.
    virtual QDateTime Now() = 0;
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
