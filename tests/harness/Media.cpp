#include "tests/harness/Media.h"
#include "engine/MediumCatalogue.h"
#include "winglue/MountTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool g_private = false;

int runQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        ? process.exitCode()
        : -1;
}

bool writeFile(const char* path, const QByteArray& text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.constData(), text.size()) == text.size();
    close(fd);
    return ok;
}

// Mounts the file system on Device at MountPoint: ext2 by the kernel, exFAT and NTFS through
// their FUSE drivers.
bool mountDevice(const QByteArray& device, const QByteArray& mountPoint, TestMedium::Kind kind)
{
    if (kind == TestMedium::Ext2)
        return ::mount(device.constData(), mountPoint.constData(), "ext2", 0, nullptr) == 0;
    const QString type = kind == TestMedium::ExFat ? QStringLiteral("exfat-fuse") : QStringLiteral("ntfs-3g");
    return runQuietly(QStringLiteral("mount"), {QStringLiteral("-t"), type, QFile::decodeName(device),
                                                QFile::decodeName(mountPoint)}) == 0;
}

// Mounts the Image of Kind at MountPoint through a free loop device; returns the device.
// Autoclear: the device lets go of the image with the unmount, also when the namespace ends
// with the test program. Only the device it takes is touched: a stuck one elsewhere (mount's
// own loop set-up asks them all) cannot hold it up.
QByteArray mountOnLoop(const QByteArray& image, const QByteArray& mountPoint, TestMedium::Kind kind, bool autoclear)
{
    const int file = ::open(image.constData(), O_RDWR | O_CLOEXEC);
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    QByteArray attached;
    for (int attempt = 0; file >= 0 && control >= 0 && attempt < 100 && attached.isEmpty(); ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        const QByteArray device = "/dev/loop" + QByteArray::number(number);
        const int loop = ::open(device.constData(), O_RDWR | O_CLOEXEC);
        if (loop < 0) { // a new device whose node is still to come
            QThread::msleep(20);
            continue;
        }
        loop_config config{};
        config.fd = quint32(file);
        config.info.lo_flags = autoclear ? LO_FLAGS_AUTOCLEAR : 0;
        std::strncpy(reinterpret_cast<char*>(config.info.lo_file_name), image.constData(), LO_NAME_SIZE - 1);
        const bool configured = ::ioctl(loop, LOOP_CONFIGURE, &config) == 0;
        const bool taken = !configured && errno == EBUSY; // by another first: the next free one
        if (configured && mountDevice(device, mountPoint, kind))
            attached = device;
        else if (configured && !autoclear)
            ::ioctl(loop, LOOP_CLR_FD, 0);
        ::close(loop);
        if (attached.isEmpty() && !taken)
            break;
    }
    if (control >= 0)
        ::close(control);
    if (file >= 0)
        ::close(file);
    return attached;
}
}

bool TestMedium::EnterPrivateMounts()
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        g_private = unshare(CLONE_NEWNS) == 0;
    } else {
        g_private = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0
            && writeFile("/proc/self/setgroups", "deny")
            && writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            && writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
    }
    if (g_private)
        g_private = ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return g_private;
}

bool TestMedium::Available()
{
    return g_private;
}

bool TestMedium::LoopAvailable()
{
    return g_private && geteuid() == 0 && access("/dev/loop-control", W_OK) == 0;
}

namespace {
QString sbin(const QString& tool)
{
    // mkfs.* and losetup live in /usr/sbin, outside an ordinary user's PATH.
    return QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}
}

bool RunSystemTool(const QString& tool, const QStringList& arguments)
{
    const QString program = sbin(tool);
    return runQuietly(program.isEmpty() ? QStandardPaths::findExecutable(tool) : program, arguments) == 0;
}

TestMedium::TestMedium(const QString& mountPoint, qint64 sizeKiB, Kind kind)
    : TestMedium(mountPoint, sizeKiB, kind, false)
{
}

TestMedium::TestMedium(const QString& mountPoint, qint64 sizeKiB, Kind kind, bool inDrive, const QByteArray& imageAt)
    : m_path(QFile::encodeName(mountPoint)), m_sizeKiB(sizeKiB), m_kind(kind), m_inDrive(inDrive)
{
    QDir().mkpath(mountPoint);
    const QByteArray imageFile = imageAt.isEmpty() ? m_path + ".img" : imageAt;
    if (kind == Floppy) {
        m_image = m_path + ".img";
        runQuietly(sbin(QStringLiteral("mkfs.fat")),
                   {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("12"),
                    QFile::decodeName(m_image), QString::number(sizeKiB)});
    } else if (kind == Ext2) {
        m_image = imageFile;
        makeExt2Image();
    } else if (kind == ExFat || kind == Ntfs) {
        m_image = imageFile;
        QFile image(QFile::decodeName(m_image));
        if (image.open(QIODevice::WriteOnly | QIODevice::Truncate))
            image.resize(m_sizeKiB * 1024); // sparse
        image.close();
        if (kind == ExFat)
            runQuietly(sbin(QStringLiteral("mkfs.exfat")), {QFile::decodeName(m_image)});
        else
            runQuietly(sbin(QStringLiteral("mkntfs")), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-f"),
                                                        QFile::decodeName(m_image)});
    }
    mount();
}

std::unique_ptr<TestMedium> TestMedium::Remountable(const QString& mountPoint, qint64 sizeKiB, Kind kind)
{
    if (!LoopAvailable() || !(kind == Ext2 || kind == ExFat || kind == Ntfs))
        return nullptr;
    auto medium = std::unique_ptr<TestMedium>(new TestMedium(mountPoint, sizeKiB, kind, true));
    return medium->mounted() ? std::move(medium) : nullptr;
}

void TestMedium::makeExt2Image(const QStringList& mkfsOptions)
{
    QFile image(QFile::decodeName(m_image));
    if (image.open(QIODevice::WriteOnly | QIODevice::Truncate))
        image.resize(m_sizeKiB * 1024); // sparse
    image.close();
    // Few inodes: the file system's own tables stay small (a failing medium's image must
    // fit its small backing store).
    runQuietly(sbin(QStringLiteral("mkfs.ext2")),
               QStringList{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"),
                           QStringLiteral("-N"), QStringLiteral("256")}
                   + mkfsOptions + QStringList{QFile::decodeName(m_image)});
}

TestMedium::~TestMedium()
{
    unmount();
    if (!m_image.isEmpty()) {
        QFile::remove(QFile::decodeName(m_image));
        QFile::remove(QFile::decodeName(m_image + ".removable"));
    }
    if (!m_backing.isEmpty())
        ::umount2(m_backing.constData(), MNT_DETACH);
    if (!m_flash.isEmpty())
        QFile::remove(QFile::decodeName(m_flash));
    // Its helper ends with its file system, once the loop device has let go of its image
    // (which it does a moment after the unmount).
    if (!m_stick.isEmpty())
        runQuietly(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), QFile::decodeName(m_stick)});
}

std::unique_ptr<TestMedium> TestMedium::Failing(const QString& mountPoint, qint64 sizeKiB, qint64 backingKiB)
{
    const QByteArray backing = QFile::encodeName(mountPoint) + ".backing";
    QDir().mkpath(QFile::decodeName(backing));
    const QByteArray options = "size=" + QByteArray::number(backingKiB) + "k";
    if (!LoopAvailable() || ::mount("tmpfs", backing.constData(), "tmpfs", 0, options.constData()) != 0)
        return nullptr;
    auto medium = std::unique_ptr<TestMedium>(new TestMedium(backing + "/image", mountPoint, sizeKiB));
    medium->m_backing = backing;
    return medium;
}

TestMedium::TestMedium(const QByteArray& image, const QString& mountPoint, qint64 sizeKiB,
                       const QStringList& mkfsOptions)
    : m_path(QFile::encodeName(mountPoint)), m_image(image), m_sizeKiB(sizeKiB), m_kind(Ext2)
{
    QDir().mkpath(mountPoint);
    makeExt2Image(mkfsOptions);
    mount();
}

QString TestHelper(const QString& name)
{
    QString helpers = qEnvironmentVariable("BRINDLEMAR_TEST_HELPERS");
    if (helpers.isEmpty())
        helpers = QCoreApplication::applicationDirPath();
    return helpers + QLatin1Char('/') + name;
}

namespace {
// Serves a counterfeit stick's image at Stick/image.
bool startCounterfeitStick(const QByteArray& stick, qint64 sizeKiB, qint64 realKiB)
{
    QDir().mkpath(QFile::decodeName(stick));
    if (!QProcess::startDetached(TestHelper(QStringLiteral("helper_counterfeit")),
                                 {QFile::decodeName(stick), QString::number(sizeKiB * 1024),
                                  QString::number(realKiB * 1024)}))
        return false;
    for (int wait = 0; wait < 100 && !QFile::exists(QFile::decodeName(stick + "/image")); ++wait)
        QThread::msleep(50);
    return QFile::exists(QFile::decodeName(stick + "/image"));
}
}

std::unique_ptr<TestMedium> TestMedium::Counterfeit(const QString& mountPoint, qint64 sizeKiB, qint64 realKiB)
{
    if (!LoopAvailable())
        return nullptr;
    const QByteArray stick = QFile::encodeName(mountPoint) + ".stick";
    if (!startCounterfeitStick(stick, sizeKiB, realKiB))
        return nullptr;
    // One block group of 4 KiB blocks: the tables of the file system lie at its start.
    auto medium = std::unique_ptr<TestMedium>(
        new TestMedium(stick + "/image", mountPoint, sizeKiB,
                       {QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-g"), QStringLiteral("32768")}));
    medium->m_stick = stick;
    return medium;
}

std::unique_ptr<TestMedium> TestMedium::RemountableCounterfeit(const QString& mountPoint, qint64 sizeKiB,
                                                               qint64 realKiB, Kind kind)
{
    if (!LoopAvailable() || !(kind == Ext2 || kind == ExFat))
        return nullptr;
    const QByteArray stick = QFile::encodeName(mountPoint) + ".stick";
    if (!startCounterfeitStick(stick, sizeKiB, realKiB))
        return nullptr;
    auto medium = std::unique_ptr<TestMedium>(new TestMedium(mountPoint, sizeKiB, kind, true, stick + "/image"));
    medium->m_stick = stick;
    if (!medium->mounted() || ::umount2(medium->m_path.constData(), 0) != 0)
        return nullptr;
    medium->m_mounted = false;
    // Formatted again through its drive, as a stick is: the kernel keeps what it wrote of the
    // file system's tables, which the stick lost past its real capacity, until it forgets.
    const QString device = QFile::decodeName(medium->m_loop);
    const bool formatted = kind == Ext2 ? RunSystemTool(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), device})
                                        : RunSystemTool(QStringLiteral("mkfs.exfat"), {device});
    return formatted && medium->mount() ? std::move(medium) : nullptr;
}

bool TestMedium::mountAfresh()
{
    if (!m_inDrive || m_loop.isEmpty() || ::umount2(m_path.constData(), 0) != 0)
        return false;
    m_mounted = false;
    const int device = ::open(m_loop.constData(), O_RDONLY | O_CLOEXEC);
    if (device >= 0) {
        ::ioctl(device, BLKFLSBUF, 0);
        ::close(device);
    }
    return mount();
}

namespace {

// Serves Flash as the image of a stick mounted at Stick.
bool startPowerCutStick(const QByteArray& stick, const QByteArray& flash)
{
    QDir().mkpath(QFile::decodeName(stick));
    if (!QProcess::startDetached(TestHelper(QStringLiteral("helper_powercut")), {QFile::decodeName(stick), QFile::decodeName(flash)}))
        return false;
    const QString image = QFile::decodeName(stick + "/image");
    for (int wait = 0; wait < 250 && !QFile::exists(image); ++wait)
        QThread::msleep(20);
    return QFile::exists(image);
}
}

// A loop device takes its medium's flushes down to its image as fsyncs, with direct I/O or
// without. Without it, as mountOnLoop sets it up, it writes through the image file, which the
// stick serves past the page cache: what reaches the store is what the loop device wrote, no
// cache of the kernel's lies between. A syncfs of the ext2 medium reaches the store as an
// fsync where the ext4 driver serves ext2 (Debian's kernels), whose syncfs ends with a flush
// of the device; the ext2 driver's sends none (and the test of the power cuts fails there).
std::unique_ptr<TestMedium> TestMedium::PowerCut(const QString& mountPoint, qint64 sizeKiB)
{
    if (!LoopAvailable())
        return nullptr;
    const QByteArray stick = QFile::encodeName(mountPoint) + ".stick";
    const QByteArray flash = QFile::encodeName(mountPoint) + ".flash";
    QDir().mkpath(QFile::decodeName(stick));
    QFile store(QFile::decodeName(flash));
    if (!store.open(QIODevice::WriteOnly | QIODevice::Truncate) || !store.resize(sizeKiB * 1024))
        return nullptr;
    store.close();
    if (!startPowerCutStick(stick, flash))
        return nullptr;
    // Made through the stick: mkfs ends with an fsync, which the store keeps.
    auto medium = std::unique_ptr<TestMedium>(new TestMedium(stick + "/image", mountPoint, sizeKiB));
    medium->m_stick = stick;
    medium->m_flash = flash;
    return medium;
}

bool TestMedium::controlStick(const QByteArray& command)
{
    QFile control(QFile::decodeName(m_stick + "/control"));
    return !m_flash.isEmpty() && control.open(QIODevice::WriteOnly) && control.write(command) == command.size();
}

namespace {
QByteArray older(TestMedium::Lost lost)
{
    switch (lost) {
    case TestMedium::Lost::AllPending:
        return {};
    case TestMedium::Lost::OlderHalf:
        return " older";
    }
    return {};
}
}

bool TestMedium::powerCut(Lost lost)
{
    return controlStick("cut" + older(lost));
}

bool TestMedium::powerCutAfter(qint64 operations, Lost lost)
{
    return controlStick("cut after " + QByteArray::number(operations) + older(lost));
}

bool TestMedium::powerCutAtFlush(qint64 flush, Lost lost)
{
    return controlStick("cut at flush " + QByteArray::number(flush) + older(lost));
}

TestMedium::StoreState TestMedium::store() const
{
    StoreState state;
    QFile control(QFile::decodeName(m_stick + "/control"));
    if (m_flash.isEmpty() || !control.open(QIODevice::ReadOnly))
        return state;
    const QList<QByteArray> lines = control.readAll().split('\n');
    const QList<QByteArray> counts = lines.value(0).split(' ');
    if (counts.size() != 6)
        return state;
    state.writes = counts[1].toLongLong();
    state.flushes = counts[3].toLongLong();
    state.cut = counts[5] == "1";
    for (const QByteArray& at : lines.value(1).split(' ').mid(2))
        state.flushedAt.append(at.toLongLong());
    return state;
}

bool TestMedium::powerBack()
{
    if (m_flash.isEmpty() || (!store().cut && !powerCut()))
        return false;
    // What is left of the medium goes: its mount, and with it the loop device (which lets go of
    // the stick's image a moment after), and the stick's file system, whose server ends then.
    if (!unmount() && ::umount2(m_path.constData(), MNT_DETACH) != 0)
        return false;
    m_mounted = false;
    releaseLoop();
    if (runQuietly(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), QFile::decodeName(m_stick)}) != 0
        || !startPowerCutStick(m_stick, m_flash))
        return false;
    // Mounted as a desktop mounts a stick, without a check of its file system first.
    return mount();
}

bool TestMedium::mount()
{
    if (m_mounted || !g_private)
        return m_mounted;
    if (m_kind == Tmpfs) {
        const QByteArray options = "size=" + QByteArray::number(m_sizeKiB) + "k";
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
    } else if (m_kind == Ext2 && m_loopHold >= 0) {
        m_mounted = ::mount(m_loop.constData(), m_path.constData(), "ext2", 0, nullptr) == 0;
    } else if (m_inDrive && !m_loop.isEmpty()) {
        m_mounted = mountDevice(m_loop, m_path, m_kind);
    } else if (onLoop()) {
        if (!LoopAvailable())
            return false;
        m_loop = mountOnLoop(m_image, m_path, m_kind, !m_inDrive);
        m_mounted = !m_loop.isEmpty();
    } else {
        m_mounted = runQuietly(QStringLiteral("fusefat"),
                                      {QStringLiteral("-o"),
                                       // No cached names: a FAT medium answers to every alias of a
                                       // name with the same file, which fusefat cannot tell the kernel.
                                       QStringLiteral("rw+,entry_timeout=0,attr_timeout=0,negative_timeout=0"),
                                       QFile::decodeName(m_image), QFile::decodeName(m_path)})
            == 0;
    }
    return m_mounted;
}

bool TestMedium::unmount()
{
    if (m_inDrive && !m_loop.isEmpty()) {
        // Wherever it is mounted now, then out of its drive.
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        QList<MountEntry> entries = table.open(QIODevice::ReadOnly) ? ParseMountInfo(table.readAll()) : QList<MountEntry>();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            if (entry->source == m_loop && ::umount2(entry->mountPoint.constData(), 0) != 0)
                return false;
        m_mounted = false;
        const int loop = ::open(m_loop.constData(), O_RDONLY | O_CLOEXEC);
        if (loop >= 0) {
            ::ioctl(loop, LOOP_CLR_FD, 0);
            ::close(loop);
        }
        releaseLoop();
        return true;
    }
    if (m_loopHold >= 0) {
        // Kept in its drive: mounted by this object, by another or not at all.
        if (::umount2(m_path.constData(), 0) != 0 && errno != EINVAL)
            return false;
        m_mounted = false;
        releaseLoop();
        return true;
    }
    if (!m_mounted)
        return true;
    if (m_kind == Floppy)
        m_mounted = runQuietly(QStringLiteral("fusermount"),
                                      {QStringLiteral("-u"), QFile::decodeName(m_path)}) != 0;
    else if (onLoop())
        m_mounted = ::umount2(m_path.constData(), 0) != 0; // a lazy unmount would keep the loop
    else
        m_mounted = ::umount2(m_path.constData(), MNT_DETACH) != 0;
    if (!m_mounted)
        releaseLoop();
    return !m_mounted;
}

bool TestMedium::unmountKeepingDevice()
{
    if (m_kind != Ext2 || !m_mounted || m_loop.isEmpty())
        return false;
    // The loop device goes when its last user does; this descriptor stays one.
    if (m_loopHold < 0)
        m_loopHold = ::open(m_loop.constData(), O_RDONLY | O_CLOEXEC);
    if (m_loopHold < 0)
        return false;
    m_mounted = ::umount2(m_path.constData(), 0) != 0;
    return !m_mounted;
}

void TestMedium::releaseLoop()
{
    if (m_loop.isEmpty())
        return;
    // The flag goes with the medium: the next medium on this loop device is not removable.
    ::umount2(("/sys/block/" + m_loop.mid(5) + "/removable").constData(), MNT_DETACH);
    if (m_loopHold >= 0)
        ::close(m_loopHold);
    m_loopHold = -1;
    m_loop.clear();
}

bool TestMedium::markRemovable()
{
    if (m_loop.isEmpty())
        return false;
    const QByteArray flag = m_image + ".removable";
    QFile file(QFile::decodeName(flag));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("1\n") != 2)
        return false;
    file.close();
    const QByteArray sysfs = "/sys/block/" + m_loop.mid(5) + "/removable";
    return ::mount(flag.constData(), sysfs.constData(), nullptr, MS_BIND, nullptr) == 0;
}

bool TestMedium::setReadOnly(bool readOnly)
{
    // The mount is made read-only, as a write-protect switch makes the medium: every write
    // through it fails, though files of it are held open.
    const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, m_path.constData(), nullptr, flags, nullptr) == 0;
}

bool TestMedium::limitInodes(qint64 inodes)
{
    if (m_kind != Tmpfs)
        return false;
    const QByteArray options = "size=" + QByteArray::number(m_sizeKiB) + "k,nr_inodes=" + QByteArray::number(inodes);
    return ::mount("tmpfs", m_path.constData(), "tmpfs", MS_REMOUNT, options.constData()) == 0;
}

dev_t TestMedium::device() const
{
    struct stat st;
    return stat(m_path.constData(), &st) == 0 ? st.st_dev : 0;
}

QStringList TestMedium::files() const
{
    QStringList list;
    const QString root = QFile::decodeName(m_path);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = it.next().mid(root.size() + 1);
        if (relative.contains(QLatin1Char('/')) || !IsCatalogueName(QFile::encodeName(relative)))
            list.append(relative);
    }
    list.sort();
    return list;
}

QStringList TestMedium::catalogues() const
{
    QStringList list;
    for (const QString& name : QDir(QFile::decodeName(m_path)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsCatalogueName(QFile::encodeName(name)))
            list.append(name);
    list.sort();
    return list;
}

QByteArray TestMedium::read(const QString& relative) const
{
    QFile file(QFile::decodeName(m_path) + QLatin1Char('/') + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestMedium::write(const QString& relative, const QByteArray& bytes)
{
    QFile file(QFile::decodeName(m_path) + QLatin1Char('/') + relative);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestMedium::clear()
{
    QDir root(QFile::decodeName(m_path));
    for (const QFileInfo& entry :
         root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}
