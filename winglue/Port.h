#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

// Every operating-system call the program's logic makes goes through this interface, so
// tests can give the main window a drive table of their own media.

struct RemovableDrive {
    QByteArray mountPoint; // where the medium is mounted now (empty: nowhere); plays the role of "A:"
    QByteArray deviceKey;  // the drive's slot (its sysfs device path); stays across media
    QByteArray source;     // the mounted device, such as /dev/sdb1
    dev_t fsDevice = 0;    // st_dev of the mounted file system
    QString label;         // the file system's label, told for a medium not mounted
    bool operator==(const RemovableDrive&) const = default;
};

struct FindData {
    quint32 attributes = 0;
    quint64 size = 0;
    qint64 lastWriteUtc = 0; // seconds since 1970-01-01 00:00 UTC
};

// How a file copy ended. A source that cannot be read, and a name that no medium of this
// kind can hold, are told apart from every other failure, which the copier takes to mean
// that the medium is used up.
enum class CopyOutcome { Copied, SourceUnreadable, NameRefused, Failed };

// Bytes of the current file copied so far, and its size.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

struct CopyRequest {
    bool failIfExists = true; // else an existing file is overwritten, if mayOverwrite agrees
    dev_t onDevice = 0;       // the copy fails unless it lands on this file system (0: any)
    CopyProgress progress;
    // Asked with the file system's device before an existing file is overwritten.
    std::function<bool(dev_t device)> mayOverwrite;
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    FindData copied;            // the source as it was copied
    bool sourceChanged = false; // the source changed while it was copied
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
    virtual bool MountMedium(const QByteArray& device) = 0;
    // Calls Changed whenever the mount table changes, until called again (with none: never).
    virtual void WatchMounts(std::function<void()> changed) = 0;
    // Capacity of the whole medium in bytes, or none when it cannot be read.
    virtual std::optional<qint64> DiskCapacity(const QByteArray& root) = 0;
    // Copies Src to Dst, keeping its modification time and permission bits, and flushes it
    // to the medium. A failed copy leaves no partial file behind.
    virtual CopyResult CopyFile(const QByteArray& src, const QByteArray& dst,
                                const CopyRequest& request) = 0;
    // Flushes what was written to the medium mounted at Root.
    virtual bool FlushMedium(const QByteArray& root) = 0;
    // The directory entry of one file (links followed), or none.
    virtual std::optional<FindData> FindFirstFile(const QByteArray& path) = 0;
    // Milliseconds of a steady clock, modulo 2^32.
    virtual quint32 GetTickCount() = 0;
    // A plain blocking wait; a negative count waits 0.
    virtual void Sleep(qint64 ms) = 0;
    // A tone; returns after Ms milliseconds, also without an audio device.
    virtual void Beep(int frequency, int ms) = 0;
    // Starts a wave file playing and returns at once; an unplayable file gives silence.
    virtual void PlaySound(const QString& waveFile) = 0;
    // Unmounts and ejects the removable medium mounted at Root; false for anything else.
    virtual bool EjectMedia(const QByteArray& root) = 0;
    // Opens a document with the desktop's viewer.
    virtual void OpenDocument(const QString& path) = 0;
};
