/*
 * Reaches folders on a medium through open directory handles, walking down one name at a time
 * without following links below the root. Each device has a record with its root handle, up to 64
 * cached folders and the work folder for temporaries, all guarded by one mutex. Before a folder is
 * handed out, lockSeeingMounts() checks the mount table; a change drops the cached handles and
 * raises a generation number, by which stillOpen() knows stale folders. A work folder carries a
 * lock and a marker, so that a later run can tell leftovers from folders in use and from foreign
 * ones. Leftovers are looked for when a medium is first opened, and clear() and the destructor try
 * to remove our own folder.
 */
#include "winglue/MediumFolders.h"
#include "winglue/Logging.h"
#include "winglue/MediumErrors.h"

#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {
// Opened for reading and not with O_PATH, since readdir and flock need a real descriptor. With
// O_DIRECTORY and O_NOFOLLOW together, a link fails with ENOTDIR just as a file does; openFolder()
// tells them apart.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders kept open per medium besides its root; a run writes one folder after another.
constexpr qsizetype kKeptFolders = 64;
// Four digits follow, as in "~BRM04AF": eight characters, which fit a short FAT name. The
// temporaries, as in "~000002A.TMP", fit 8.3 as well.
const QByteArray kWorkPrefix = "~BRM";
const QByteArray kTemporarySuffix = ".TMP";
// Each work folder holds this file: a folder without it is no work folder of ours, whatever
// its name.
const QByteArray kMarkerName = "OWNER.BRM";
const QByteArray kMarker = "Brindlemar: the temporaries of a copy under way\n";

bool holdsMarker(int folder)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO of that name.
    FileHandle marker(openat(folder, kMarkerName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    char text[128];
    const ssize_t n = marker.valid() ? ::read(marker.fd(), text, sizeof text) : -1;
    // The buffer is larger than the marker, so a longer file that merely begins like it gives
    // another length and fails.
    return n == kMarker.size() && QByteArray(text, int(n)) == kMarker;
}

bool writeMarker(int folder)
{
    // O_EXCL makes this fail where a marker already stands. The result of the close counts too,
    // since some file systems report a failed write only then.
    FileHandle marker(openat(folder, kMarkerName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return marker.valid() && ::write(marker.fd(), kMarker.constData(), kMarker.size()) == kMarker.size()
        && marker.reset() == 0;
}

bool allHex(const QByteArray& digits)
{
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    // No digits at all is a no, and so are lower-case ones: the names made here are upper case.
    return !digits.isEmpty();
}

// The file systems that tell names apart by letter case. On any other (FAT, exFAT, NTFS, or
// one behind FUSE) a name is looked up on the medium itself before it is written.
bool caseSensitive(long type)
{
    switch (type) {
    case EXT2_SUPER_MAGIC: // ext2, ext3 and ext4 alike
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    }
    return false;
}

// The entries of the folder open at Fd, "." and ".." left out; false when it cannot be read
// to its end.
bool readNames(int fd, QSet<QByteArray>* names)
{
    // closedir() closes the descriptor it was given, so it gets a duplicate and the caller's
    // handle lives on.
    const int entries = dup(fd);
    DIR* dir = entries >= 0 ? fdopendir(entries) : nullptr;
    if (!dir) {
        if (entries >= 0)
            ::close(entries);
        return false;
    }
    // A duplicate shares its read position with the original; without this a second listing would
    // start at the end and find nothing.
    rewinddir(dir);
    // readdir() returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->insert(name);
    }
    const bool complete = errno == 0;
    closedir(dir);
    return complete;
}

// Removes the work folder Name below Root when no run holds it, it holds our marker and
// nothing but temporaries besides: anything else found there is not ours, and the folder
// stays.
void removeLeftover(int root, const QByteArray& name)
{
    FileHandle folder(openat(root, name.constData(), kFolderFlags));
    // A run keeps this lock on its work folder from workFolder() on, and the kernel drops it when
    // the process ends. Getting it therefore means that the owner is gone.
    if (!folder.valid() || flock(folder.fd(), LOCK_EX | LOCK_NB) != 0)
        return; // gone, or in use by a run
    QSet<QByteArray> names;
    if (!readNames(folder.fd(), &names) || !holdsMarker(folder.fd()))
        return;
    // The whole list is checked before anything is unlinked, so one foreign entry leaves the
    // folder untouched instead of half emptied.
    for (const QByteArray& entry : std::as_const(names)) {
        struct stat st;
        if ((!IsWorkTemporaryName(entry) && entry != kMarkerName)
            || fstatat(folder.fd(), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return;
    }
    for (const QByteArray& entry : std::as_const(names))
        if (unlinkat(folder.fd(), entry.constData(), 0) != 0)
            qCWarning(lcBrindlemar) << "a leftover temporary" << entry << "could not be removed:" << qt_error_string(errno);
    // A folder that is not empty cannot be removed this way, so a file that came in meanwhile
    // survives.
    if (unlinkat(root, name.constData(), AT_REMOVEDIR) != 0)
        qCWarning(lcBrindlemar) << "the leftover work folder" << name << "could not be removed:" << qt_error_string(errno);
}

void removeLeftovers(int root, const QByteArray& ours)
{
    // The names are gathered first, so that the root is not changed while it is being read.
    QSet<QByteArray> names;
    if (!readNames(root, &names)) {
        qCWarning(lcBrindlemar) << "leftover temporaries not looked for:" << qt_error_string(errno);
        return;
    }
    for (const QByteArray& name : std::as_const(names))
        if (IsWorkFolderName(name) && name != ours)
            removeLeftover(root, name);
}
}

bool IsWorkFolderName(const QByteArray& name)
{
    return name.size() == kWorkPrefix.size() + 4 && name.startsWith(kWorkPrefix) && allHex(name.mid(kWorkPrefix.size()));
}

bool IsWorkTemporaryName(const QByteArray& name)
{
    // One "~", seven digits and four characters of suffix make 12. "~PROBE00.TMP" has the length
    // but not the digits, so it does not count.
    return name.size() == 12 && name.startsWith('~') && name.endsWith(kTemporarySuffix) && allHex(name.mid(1, 7));
}

MediumFolders::MediumFolders() : m_mounts(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MediumFolders::~MediumFolders()
{
    std::lock_guard lock(m_mutex);
    for (auto& [device, medium] : m_media) {
        if (!medium.work)
            continue;
        // The temporaries go first, because removeWorkFolder() leaves a folder alone that holds
        // anything besides the marker. clear() does not do this, so there a folder still in use
        // stays.
        QSet<QByteArray> names;
        if (readNames(medium.work->fd(), &names))
            for (const QByteArray& name : std::as_const(names))
                if (IsWorkTemporaryName(name))
                    (void)unlinkat(medium.work->fd(), name.constData(), 0);
        removeWorkFolder(medium);
    }
}

// Takes the mutex and, when the mounts changed, lets go of the handles first. The kernel reports a
// change once per open file, so one caller sees it and the raised generation carries the news to
// the others.
std::unique_lock<std::mutex> MediumFolders::lockSeeingMounts()
{
    bool changed = !m_mounts.valid(); // not watched: looked at afresh every time
    if (!changed) { // outside the lock, which the copy and the commits share for every file
        // A timeout of 0 asks without waiting.
        pollfd watch{m_mounts.fd(), POLLPRI, 0};
        changed = poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR));
    }
    std::unique_lock lock(m_mutex);
    if (!changed)
        return lock;
    ++m_generation;
    // Only the cache lets go: a folder that a caller still holds stays open until released. The
    // work folder's handle is kept, since its lock depends on it.
    for (auto& [device, medium] : m_media) {
        medium.folders.clear();
        medium.root.reset();
    }
    return lock;
}

// Needs m_mutex held. Opens the root on first use and again after a mount change dropped it.
MediumFolders::Medium* MediumFolders::medium(const MediumPath& dst, CopyOutcome* outcome, int* error)
{
    Medium& medium = m_media[dst.device];
    if (medium.root.valid())
        return &medium;
    FileHandle root(::open(dst.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    struct statfs fs;
    // Once a stick is gone, its mount point is a plain folder of the disk beneath, and the copy
    // would land there. A device of 0 accepts whatever is mounted.
    if (!root.valid() || fstat(root.fd(), &st) != 0 || (dst.device && st.st_dev != dst.device)) {
        *error = root.valid() ? EXDEV : errno;
        *outcome = CopyOutcome::NoMedium;
        return nullptr;
    }
    // A failed fstatfs counts as not telling case apart, which means looking names up on the
    // medium.
    medium.caseApart = fstatfs(root.fd(), &fs) == 0 && caseSensitive(long(fs.f_type));
    medium.root = std::move(root);
    // Path and device are kept for removeWorkFolder(), which may have to open the root again.
    medium.rootPath = dst.root;
    medium.device = st.st_dev;
    // The set outlives the root handle, so reopening after a mount change does not search the same
    // device again.
    if (!m_cleaned.contains(dst.device)) {
        m_cleaned.insert(dst.device);
        removeLeftovers(medium.root.fd(), medium.workName);
    }
    return &medium;
}

MediumFolders::Folder MediumFolders::open(const MediumPath& dst, bool create, CopyOutcome* outcome, int* error)
{
    // "DCIM/100/a.jpg" gives "DCIM/100". A bare name gives -1, raised to 0, and the empty path
    // stands for the root.
    const qsizetype end = dst.relative.lastIndexOf('/');
    return openFolder({dst.root, dst.relative.left(std::max<qsizetype>(end, 0)), dst.device}, create, outcome, error);
}

MediumFolders::Folder MediumFolders::openFolder(const MediumPath& at, bool create, CopyOutcome* outcome, int* error)
{
    const std::unique_lock lock = lockSeeingMounts();
    Medium* m = medium(at, outcome, error);
    if (!m)
        return {};
    // Without trailing slashes "DCIM/" and "DCIM" share one cache entry.
    QByteArray path = at.relative;
    while (path.endsWith('/'))
        path.chop(1);
    if (const Folder known = m->folders.value(path))
        return known;

    // From the deepest folder kept open on the way, one folder at a time.
    qsizetype from = path.size();
    Folder folder;
    // For "a/b/c" this tries "a/b" (from is 3), then "a" (from is 1), and ends at -1.
    while (from > 0) {
        from = path.lastIndexOf('/', from - 1);
        if (from < 0)
            break;
        if ((folder = m->folders.value(path.left(from))))
            break;
    }
    // The root's descriptor is duplicated, so that the folder can close its own while the medium
    // keeps the root. With from at -1 the walk below takes the whole path.
    if (!folder) {
        from = -1;
        folder = std::make_shared<MediumFolder>();
        folder->handle.reset(fcntl(m->root.fd(), F_DUPFD_CLOEXEC, 0));
        folder->device = at.device;
    }
    int dir = folder->handle.fd();
    // If "a/b" was found, from is 3 and only "c" is left to open.
    for (const QByteArray& part : path.mid(from + 1).split('/')) {
        if (part.isEmpty())
            continue;
        bool made = false;
        FileHandle next(openat(dir, part.constData(), kFolderFlags));
        if (!next.valid() && errno == ENOENT && create) {
            if (mkdirat(dir, part.constData(), 0777) != 0 && errno != EEXIST) {
                *error = errno;
                *outcome = OutcomeOfError(MediumStep::Make, *error, dir);
                return {};
            }
            made = true;
            next.reset(openat(dir, part.constData(), kFolderFlags));
        }
        struct stat st;
        // Compared at every step, because a file system mounted on a folder along the way shows up
        // as another device number.
        if (!next.valid() || fstat(next.fd(), &st) != 0 || (at.device && st.st_dev != at.device)) {
            *error = next.valid() ? EXDEV : errno;
            // The entry itself is looked at to separate the two cases: ELOOP becomes
            // FolderOffMedium, while ENOTDIR stays NameRefused.
            if (*error == ENOTDIR && fstatat(dir, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                *error = ELOOP; // a link, not a file
            *outcome = OutcomeOfError(MediumStep::LookUp, *error);
            return {};
        }
        folder = std::make_shared<MediumFolder>();
        // The next folder is already open when the previous one is let go, so dir can move on to
        // it.
        folder->handle = std::move(next);
        folder->device = st.st_dev;
        folder->namesKnown = made; // a folder of its own making holds nothing yet
        dir = folder->handle.fd();
    }
    // Whichever entry comes first in the container goes, not the least used one. A caller who
    // holds it keeps it.
    if (m->folders.size() >= kKeptFolders)
        m->folders.erase(m->folders.begin());
    folder->generation = m_generation;
    // Only the folder asked for is cached; those opened on the way to it are closed again.
    m->folders.insert(path, folder);
    return folder;
}

// Gives the folder back, or an empty one if the mounts changed or clear() ran since it was opened.
// Its handle may still work then, but the path may lead elsewhere.
MediumFolders::Folder MediumFolders::stillOpen(const Folder& folder)
{
    const std::unique_lock lock = lockSeeingMounts();
    return folder && folder->generation == m_generation ? folder : Folder();
}

std::shared_ptr<FileHandle> MediumFolders::workFolder(const MediumPath& dst, CopyOutcome* outcome, int* error)
{
    const std::unique_lock lock = lockSeeingMounts();
    Medium* m = medium(dst, outcome, error);
    if (!m)
        return {};
    if (m->work)
        return m->work;
    // There are 65,536 names; after 16 that are taken it gives up with EEXIST.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The number 0x4AF is written "4af", padded to "04af" and raised to "04AF", the form
        // IsWorkFolderName() expects.
        const QByteArray name = kWorkPrefix
            + QByteArray::number(QRandomGenerator::global()->bounded(0x10000), 16).rightJustified(4, '0').toUpper();
        if (mkdirat(m->root.fd(), name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            *outcome = OutcomeOfError(MediumStep::Make, *error, m->root.fd());
            return {};
        }
        auto work = std::make_shared<FileHandle>(openat(m->root.fd(), name.constData(), kFolderFlags));
        // Locked before it is marked: without a marker another run's removeLeftover() passes the
        // folder over, and once marked it is already locked.
        if (!work->valid() || flock(work->fd(), LOCK_EX | LOCK_NB) != 0 || !writeMarker(work->fd())) {
            *error = errno;
            *outcome = OutcomeOfError(MediumStep::Make, *error, m->root.fd());
            if (work->valid())
                (void)unlinkat(work->fd(), kMarkerName.constData(), 0);
            (void)unlinkat(m->root.fd(), name.constData(), AT_REMOVEDIR);
            return {};
        }
        m->work = work;
        m->workName = name;
        return work;
    }
    *error = EEXIST;
    *outcome = CopyOutcome::CreateFailed;
    return {};
}

QByteArray MediumFolders::nextTemporaryName()
{
    std::lock_guard lock(m_mutex);
    // The mask keeps 28 bits, which is seven hex digits, so the names repeat after 268,435,456. A
    // count of 42 gives "~000002A.TMP".
    return '~' + QByteArray::number(++m_nextTemporary & 0xFFFFFFF, 16).rightJustified(7, '0').toUpper() + kTemporarySuffix;
}

bool MediumFolders::makesUnnamedFiles(const MediumPath& dst)
{
    std::lock_guard lock(m_mutex);
    const auto medium = m_media.find(dst.device);
    // A medium without a record counts as able, until refusesUnnamedFiles() notes otherwise.
    return medium == m_media.end() || medium->second.unnamedFiles;
}

void MediumFolders::refusesUnnamedFiles(const MediumPath& dst)
{
    std::lock_guard lock(m_mutex);
    // This may create the record before the root is open; medium() still opens it later. Neither a
    // mount change nor clear() resets the flag.
    m_media[dst.device].unnamedFiles = false;
}

bool MediumFolders::tellsCaseApart(const MediumPath& dst)
{
    std::lock_guard lock(m_mutex);
    const auto medium = m_media.find(dst.device);
    // An unknown medium answers no. The real answer exists once medium() has opened the root.
    return medium != m_media.end() && medium->second.caseApart;
}

// The folder must not be null. Its names are read once and then kept, so names added later are
// known only through learn(). Matching is byte for byte.
bool MediumFolders::holds(const Folder& folder, const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    if (!folder->namesKnown)
        folder->namesKnown = readNames(folder->handle.fd(), &folder->names);
    return !folder->namesKnown || folder->names.contains(name); // unknown: it may be there
}

void MediumFolders::learn(const Folder& folder, const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    // While the names are unread there is nothing to add to: the later listing will find this one
    // itself.
    if (folder->namesKnown)
        folder->names.insert(name);
}

// Needs m_mutex held. The marker has to go before the folder, which can only be removed empty; if
// that fails, the marker is written again.
void MediumFolders::removeWorkFolder(Medium& medium)
{
    if (!medium.work)
        return;
    QSet<QByteArray> names;
    if (!readNames(medium.work->fd(), &names) || names != QSet<QByteArray>{kMarkerName})
        return; // temporaries still wait in it
    (void)unlinkat(medium.work->fd(), kMarkerName.constData(), 0);
    // A mount change may have dropped the root. It is opened again only if the same device is
    // there, or the removal would act on another file system.
    if (!medium.root.valid()) {
        FileHandle root(::open(medium.rootPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (root.valid() && fstat(root.fd(), &st) == 0 && st.st_dev == medium.device)
            medium.root = std::move(root);
    }
    if (!medium.root.valid() || unlinkat(medium.root.fd(), medium.workName.constData(), AT_REMOVEDIR) != 0) {
        qCWarning(lcBrindlemar) << "the work folder" << medium.workName << "stays on the medium:" << qt_error_string(errno);
        (void)writeMarker(medium.work->fd()); // a later run removes it
        return;
    }
    // The lock ends when the last holder of this handle lets go.
    medium.work.reset();
    medium.workName.clear();
}

void MediumFolders::clear()
{
    std::lock_guard lock(m_mutex);
    // Folders that callers still hold now fail stillOpen() and have to be opened anew.
    ++m_generation;
    for (auto& [device, medium] : m_media) {
        medium.folders.clear();
        removeWorkFolder(medium);
        if (!medium.work) // a work folder that stays keeps its root, to be removed at the end
            medium.root.reset();
    }
}
