#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>

// Runs a tool of /usr/sbin (mkfs.fat, mkfs.ext2, ...) or of the PATH with Arguments,
// quietly; true when it succeeded.
bool RunSystemTool(const QString& tool, const QStringList& arguments);
// A program built with the tests (Name below the tests' folder: "helper_powercut",
// "../brindlemar").
QString TestHelper(const QString& name);

// A real, size-limited medium: a tmpfs of the given size, a FAT12 floppy image mounted
// with fusefat, or an ext2, exFAT or NTFS image on a loop device (a real block device, with
// the flushes of one; exFAT mounted through exfat-fuse, NTFS through ntfs-3g). "Exchanging
// the medium" empties it (after the test took its files).
class TestMedium {
public:
    enum Kind { Tmpfs, Floppy, Ext2, ExFat, Ntfs };
    // Enters a private mount namespace (as a mapped root when not root); false when the
    // system refuses, and then no medium can be made.
    static bool EnterPrivateMounts();
    static bool Available();
    // Whether loop devices can be set up (real root inside the private mount namespace).
    static bool LoopAvailable();

    TestMedium(const QString& mountPoint, qint64 sizeKiB, Kind kind = Tmpfs);
    // An Ext2 medium whose image lies on a tmpfs of BackingKiB: what is written beyond that
    // fails when it reaches the device, as on a failing stick (writes succeed, the flush
    // fails). Null when loop devices are not available.
    static std::unique_ptr<TestMedium> Failing(const QString& mountPoint, qint64 sizeKiB, qint64 backingKiB);
    // An Ext2 medium of SizeKiB on a stick that keeps only its first RealKiB (a FUSE file
    // system of the tests' own, helper_counterfeit): what is written past them is taken and
    // lost, and reads there give zeros. Its file system's own tables lie at its start. Null
    // when loop devices are not available.
    static std::unique_ptr<TestMedium> Counterfeit(const QString& mountPoint, qint64 sizeKiB, qint64 realKiB);
    // The same stick formatted as mkfs makes it by default (ext2: 1 KiB blocks, a second
    // block group past 8 MiB), Ext2 or ExFat, and kept in its drive as Remountable.
    static std::unique_ptr<TestMedium> RemountableCounterfeit(const QString& mountPoint, qint64 sizeKiB, qint64 realKiB,
                                                              Kind kind);
    // An Ext2 medium of SizeKiB on a stick whose power can be cut (a FUSE file system of the
    // tests' own, helper_powercut): its store keeps only what the loop device flushed to it,
    // and a cut loses the rest. Null when loop devices are not available.
    static std::unique_ptr<TestMedium> PowerCut(const QString& mountPoint, qint64 sizeKiB);
    // A medium on a loop device (Ext2, ExFat or Ntfs) that stays in its drive, as a stick
    // does, while others unmount and mount it (the port, UDisks2, wherever they mount it),
    // until unmount() takes it out. Null when loop devices are not available.
    static std::unique_ptr<TestMedium> Remountable(const QString& mountPoint, qint64 sizeKiB, Kind kind);
    ~TestMedium();
    TestMedium(const TestMedium&) = delete;
    TestMedium& operator=(const TestMedium&) = delete;

    bool mounted() const { return m_mounted; }
    Kind kind() const { return m_kind; }
    QByteArray path() const { return m_path; }
    dev_t device() const;
    // Every file below the medium's root, as paths relative to it ("a/x.txt"), sorted, but
    // the runs' catalogues at its root (catalogues() has those).
    QStringList files() const;
    // The catalogues at its root ("brindlemar-*.sha256"), sorted.
    QStringList catalogues() const;
    QByteArray read(const QString& relative) const;
    // Puts a file of Bytes there, as a user or an earlier run left it.
    bool write(const QString& relative, const QByteArray& bytes);
    // Removes everything on the medium.
    void clear();
    bool setReadOnly(bool readOnly);
    // A tmpfs medium that takes at most Inodes files and folders (its root included): full,
    // with room left, as a FAT root folder is once its entries are used up.
    bool limitInodes(qint64 inodes);
    // A Remountable medium mounted afresh where it is: unmounted, what the kernel keeps of its
    // device dropped, and mounted again, as a desktop remounts a stick.
    bool mountAfresh();
    // Takes the medium out: unmounted, and an Ext2 medium's loop device is gone with it.
    bool unmount();
    bool mount();
    // Ext2: unmounts the medium but leaves it in its drive, as a medium that no one has
    // mounted: the loop device stays (held open by this object), removable if it was.
    // mount() mounts it there again; unmount() also takes it out when another mounted it.
    bool unmountKeepingDevice();
    // The image file of a Floppy or Ext2 medium.
    QByteArray image() const { return m_image; }
    // The loop device of a medium on one while it is mounted ("/dev/loop3"), else empty.
    QByteArray loopDevice() const { return m_loop; }
    // Makes the real port see a medium's loop device as removable: a file holding "1"
    // bind-mounted over its sysfs flag, inside the private mount namespace.
    bool markRemovable();

    // A stick of PowerCut: what a cut loses of the writes not flushed yet, all of them or only
    // the older half (a cache that wrote its newer blocks out first).
    enum class Lost { AllPending, OlderHalf };
    // Cuts the power now; from then on the stick fails every read, write and flush.
    bool powerCut(Lost lost = Lost::AllPending);
    // Cuts the power once Operations more writes or flushes have reached the store, or as the
    // Flush-th flush from now reaches it, before it is kept.
    bool powerCutAfter(qint64 operations, Lost lost);
    bool powerCutAtFlush(qint64 flush, Lost lost);
    // What reached the store since the power came: writes and flushes, the count of both at
    // each flush, and whether the power was cut.
    struct StoreState {
        qint64 writes = -1;
        qint64 flushes = -1;
        QList<qint64> flushedAt;
        bool cut = false;
    };
    StoreState store() const;
    // After a cut (cutting it first if need be): the medium unmounted, its loop device gone,
    // the stick plugged in again with what its store kept and mounted afresh, as a desktop
    // mounts a stick (no check of its file system first): no cache of the kernel's holds
    // anything of the stick from before the cut.
    bool powerBack();

private:
    bool controlStick(const QByteArray& command);
    TestMedium(const QString& mountPoint, qint64 sizeKiB, Kind kind, bool inDrive, const QByteArray& imageAt = {});
    TestMedium(const QByteArray& image, const QString& mountPoint, qint64 sizeKiB,
               const QStringList& mkfsOptions = {});
    void makeExt2Image(const QStringList& mkfsOptions = {});
    bool onLoop() const { return m_kind == Ext2 || m_kind == ExFat || m_kind == Ntfs; }

    QByteArray m_path;
    QByteArray m_image;
    qint64 m_sizeKiB;
    Kind m_kind;
    void releaseLoop();
    QByteArray m_loop;
    QByteArray m_backing; // the tmpfs that holds a failing medium's image
    QByteArray m_stick;   // where a counterfeit or power-cut stick's FUSE file system is mounted
    QByteArray m_flash;   // the store of a PowerCut stick: what it keeps
    int m_loopHold = -1; // an open descriptor of the loop device while it is kept
    bool m_inDrive = false; // a Remountable medium: its loop device stays until unmount()
    bool m_mounted = false;
};
