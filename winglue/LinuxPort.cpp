#include "winglue/LinuxPort.h"
#include "support/FileDir.h"
#include "winglue/DesktopNotification.h"
#include "winglue/FileCopy.h"
#include "winglue/ToneOutput.h"
#include "winglue/UDisksEject.h"
#include "winglue/WavePlayer.h"

#include <QDesktopServices>
#include <QUrl>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

LinuxPort::LinuxPort(LinuxPortConfig config)
    : m_config(std::move(config)), m_mounts(m_config.procRoot, m_config.sysRoot),
      m_tones(std::make_unique<ToneOutput>()), m_waves(std::make_unique<WavePlayer>())
{
}

LinuxPort::~LinuxPort() = default;

QList<RemovableDrive> LinuxPort::RemovableDrives()
{
    return m_mounts.removableDrives();
}

std::optional<RemovableDrive> LinuxPort::DriveInSlot(const QByteArray& key)
{
    for (const RemovableDrive& drive : m_mounts.removableDrives())
        if (drive.deviceKey == key)
            return drive;
    return std::nullopt;
}

std::optional<qint64> LinuxPort::DiskCapacity(const QByteArray& root)
{
    struct statvfs vfs;
    if (statvfs(root.constData(), &vfs) != 0)
        return std::nullopt;
    return static_cast<qint64>(vfs.f_blocks) * static_cast<qint64>(vfs.f_frsize);
}

std::optional<qint64> LinuxPort::DiskFree(const QByteArray& root)
{
    struct statvfs vfs;
    if (statvfs(root.constData(), &vfs) != 0 || vfs.f_blocks == 0)
        return std::nullopt; // fusefat reports no blocks at all
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

CopyResult LinuxPort::CopyFile(const QByteArray& src, const MediumPath& dst,
                               const CopyRequest& request)
{
    return CopyToTemporary(src, dst, request);
}

CopyOutcome LinuxPort::CommitFile(const MediumPath& dst, const QByteArray& temporary, bool replace)
{
    return CommitTemporary(dst, temporary, replace);
}

void LinuxPort::DiscardFile(const MediumPath& dst, const QByteArray& temporary)
{
    DiscardTemporary(dst, temporary);
}

MediumHandle LinuxPort::OpenMedium(const QByteArray& root)
{
    return MediumHandle(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool LinuxPort::FlushMedium(const MediumHandle& medium)
{
    return medium.valid() && syncfs(medium.fd()) == 0;
}

std::optional<FindData> LinuxPort::FindFirstFile(const QByteArray& path)
{
    struct stat st;
    if (StatLongPath(path, &st) != 0)
        return std::nullopt;
    return FindData{AttributeWord(ExtractFileName(path), st.st_mode),
                    static_cast<quint64>(st.st_size), static_cast<qint64>(st.st_mtim.tv_sec)};
}

quint32 LinuxPort::GetTickCount()
{
    using namespace std::chrono;
    return static_cast<quint32>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void LinuxPort::Sleep(qint64 ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void LinuxPort::Beep(int frequency, int ms)
{
    m_tones->play(frequency, ms);
}

void LinuxPort::PlaySound(const QString& waveFile)
{
    m_waves->play(waveFile);
}

bool LinuxPort::EjectMedia(const QByteArray& root)
{
    for (const RemovableDrive& drive : m_mounts.removableDrives())
        if (drive.mountPoint == root)
            return UDisksEject(m_config.bus, drive.source);
    return false;
}

bool LinuxPort::OpenDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void LinuxPort::Notify(const QString& summary, const QString& body)
{
    SendDesktopNotification(m_config.sessionBus, summary, body);
}
