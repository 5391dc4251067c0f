#include "winglue/LinuxCopySession.h"
#include "winglue/AllBytes.h"
#include "winglue/BackgroundHash.h"
#include "winglue/ReadBack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The kernel doubles a process's table of handles when it is full, and each time waits until
// every processor has passed a quiescent state (often over ten milliseconds): a run of small
// files would wait so some six times. Growing it at once waits only once, and it never
// shrinks. A handle at the last place wanted grows it.
void reserveHandles(qsizetype count)
{
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return;
    const rlim_t allowed = std::min<rlim_t>(files.rlim_cur, std::numeric_limits<int>::max());
    const qsizetype last = std::min<qsizetype>(count, qsizetype(allowed)) - 1;
    const FileHandle any(::open("/", O_PATH | O_CLOEXEC));
    if (last > 0 && any.valid())
        (void)FileHandle(fcntl(any.fd(), F_DUPFD_CLOEXEC, int(last)));
}

// The names tried for a file at the root, "x.sha256" then "x~2.sha256" up to "x~99.sha256".
constexpr int kNamesTried = 99;

QByteArray nthName(const QByteArray& name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype stem = dot > 0 ? dot : name.size();
    return name.left(stem) + '~' + QByteArray::number(n) + name.mid(stem);
}

// Names From in Work To in Dir, never over a file there; 0, or -1 with errno set.
int renameNoReplace(int work, const QByteArray& from, int dir, const QByteArray& to)
{
    if (renameat2(work, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // A file system without the exclusive rename (FUSE, some FAT drivers): the name is tested
    // first; only this program writes the medium's root while it holds the medium's lock.
    struct stat there;
    if (fstatat(dir, to.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(work, from.constData(), dir, to.constData());
}
}

LinuxCopySession::LinuxCopySession(const RemovableDrive& drive)
    : m_drive(drive), m_lock(drive.mountPoint, drive.fsDevice)
{
    reserveHandles(kMaxHandles);
}

LinuxCopySession::~LinuxCopySession()
{
    // A temporary being hashed is held open: its work folder goes only once it is let go.
    AwaitBackgroundHashes();
}

bool LinuxCopySession::MakeFolder(const QByteArray& relative)
{
    if (m_lock.state() == MediumLock::State::Busy)
        return false;
    CopyOutcome outcome = CopyOutcome::Copied;
    int error = 0;
    return m_folders.openFolder({m_drive.mountPoint, relative, m_drive.fsDevice}, true, &outcome, &error) != nullptr;
}

CopyResult LinuxCopySession::CopyFile(const QByteArray& src, const MediumPath& dst, const CopyRequest& request)
{
    if (m_lock.state() == MediumLock::State::Busy) {
        CopyResult busy;
        busy.outcome = CopyOutcome::MediumBusy;
        return busy;
    }
    return CopyToTemporary(src, dst, request, m_folders, m_methods);
}

FlushMark LinuxCopySession::MarkFlush()
{
    return FlushMark(::open(m_drive.mountPoint.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool LinuxCopySession::Flush(const FlushMark& mark)
{
    return mark.valid() && syncfs(mark.fd()) == 0;
}

std::vector<CopyOutcome> LinuxCopySession::VerifyFiles(const QList<CopyToVerify>& copies, const VerifiedCopy& verified)
{
    return ReadBack(copies, verified);
}

CopyOutcome LinuxCopySession::CommitFile(const MediumPath& dst, Temporary& temporary, bool replace)
{
    return CommitTemporary(dst, temporary, replace, m_folders);
}

void LinuxCopySession::LetCachedPagesGo(const Temporary& temporary)
{
    TemporaryFile::LetCachedPagesGo(temporary);
}

void LinuxCopySession::DiscardFile(Temporary& temporary)
{
    TemporaryFile::Dropped(temporary);
}

QByteArray LinuxCopySession::WriteCatalogue(const QByteArray& name, const QByteArray& bytes, int* error)
{
    int failure = 0;
    const auto failed = [&](int why) {
        failure = why;
        if (error)
            *error = why;
        return QByteArray();
    };
    if (m_lock.state() == MediumLock::State::Busy)
        return failed(EBUSY);
    const MediumPath at{m_drive.mountPoint, name, m_drive.fsDevice};
    CopyOutcome outcome = CopyOutcome::Copied;
    const MediumFolders::Folder root = m_folders.open(at, false, &outcome, &failure);
    if (!root)
        return failed(failure ? failure : EIO);
    const std::shared_ptr<FileHandle> work = m_folders.workFolder(at, &outcome, &failure);
    if (!work)
        return failed(failure ? failure : EIO);
    // The temporary, whole and durable before it has a name.
    const QByteArray temporary = m_folders.nextTemporaryName();
    {
        const FileHandle out(openat(work->fd(), temporary.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
        if (!out.valid())
            return failed(errno);
        if (!WriteAll(out.fd(), bytes.constData(), bytes.size()) || fsync(out.fd()) != 0) {
            const int why = errno ? errno : EIO;
            unlinkat(work->fd(), temporary.constData(), 0);
            return failed(why);
        }
    }
    for (int n = 1; n <= kNamesTried; ++n) {
        const QByteArray candidate = nthName(name, n);
        if (renameNoReplace(work->fd(), temporary, root->handle.fd(), candidate) != 0) {
            if (errno == EEXIST)
                continue;
            const int why = errno;
            unlinkat(work->fd(), temporary.constData(), 0);
            return failed(why);
        }
        m_folders.learn(root, candidate);
        if (syncfs(root->handle.fd()) != 0) // its name durable too
            return failed(errno);
        return candidate;
    }
    unlinkat(work->fd(), temporary.constData(), 0);
    return failed(EEXIST);
}

bool LinuxCopySession::TellsCaseApart()
{
    return m_folders.tellsCaseApart({m_drive.mountPoint, {}, m_drive.fsDevice});
}

void LinuxCopySession::CloseFolders()
{
    m_folders.clear();
}
