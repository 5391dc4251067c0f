#include "winglue/LinuxCopySession.h"
#include "winglue/ReadBack.h"

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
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
}

LinuxCopySession::LinuxCopySession(const RemovableDrive& drive)
    : m_drive(drive), m_lock(drive.mountPoint, drive.fsDevice)
{
    reserveHandles(kMaxHandles);
}

LinuxCopySession::~LinuxCopySession() = default;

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

void LinuxCopySession::DiscardFile(Temporary& temporary)
{
    TemporaryFile::Dropped(temporary);
}

bool LinuxCopySession::TellsCaseApart()
{
    return m_folders.tellsCaseApart({m_drive.mountPoint, {}, m_drive.fsDevice});
}

void LinuxCopySession::CloseFolders()
{
    m_folders.clear();
}
