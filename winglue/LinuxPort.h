#pragma once
#include "winglue/MountTable.h"
#include "winglue/CopySession.h"
#include "winglue/Port.h"
#include "winglue/UDisksMount.h"

#include <QDBusConnection>
#include <memory>

class QFile;
class QSocketNotifier;
class ToneOutput;
class WavePlayer;

// Where the Linux port looks for the system: the roots are parameters so tests can feed
// fixture trees, the D-Bus connection on which UDisks2 answers, and the one on which the
// desktop shows notifications.
struct LinuxPortConfig {
    QString procRoot = QStringLiteral("/proc");
    QString sysRoot = QStringLiteral("/sys");
    // The device nodes ("/dev/sdb1" of the mount table is DevRoot/sdb1) and udev's links to
    // them below DevRoot/disk.
    QString devRoot = QStringLiteral("/dev");
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
};

class LinuxPort : public Port {
public:
    explicit LinuxPort(LinuxPortConfig config = {});
    ~LinuxPort() override;

    QList<RemovableDrive> RemovableDrives() override;
    std::optional<RemovableDrive> DriveInSlot(const QByteArray& key) override;
    QList<RemovableDrive> UnmountedMedia() override;
    bool MountMedium(const QByteArray& device) override;
    void WatchMounts(std::function<void()> changed) override;
    std::optional<qint64> DiskCapacity(const QByteArray& root) override;
    std::optional<qint64> DiskFree(const QByteArray& root) override;
    std::optional<qint64> MaxFileSize(const QByteArray& root) override;
    std::unique_ptr<CopySession> OpenSession(const RemovableDrive& drive) override;
    std::optional<FindData> FindFirstFile(const QByteArray& path) override;
    quint32 GetTickCount() override;
    QDateTime Now() override;
    void Sleep(qint64 ms) override;
    void After(qint64 ms, QObject* context, std::function<void()> then) override;
    void Beep(int frequency, int ms) override;
    void PlaySound(const QString& waveFile) override;
    bool EjectMedia(const QByteArray& root) override;
    RemountResult RemountMedium(const RemovableDrive& drive) override;
    bool HasDiskService() override;
    bool OpenDocument(const QString& path) override;
    void Notify(const QString& summary, const QString& body) override;

private:
    // Drive with its medium's label, UUID and size. The label and UUID come from udev's links,
    // else from UDisks2 (Known: what it told already), else from the file system's first
    // blocks.
    RemovableDrive Described(RemovableDrive drive, const std::optional<UDisksFilesystem>& known = std::nullopt);
    LinuxPortConfig m_config;
    MountTable m_mounts;
    std::unique_ptr<ToneOutput> m_tones;
    std::unique_ptr<WavePlayer> m_waves;
    // The open mount table and the notifier that sees the kernel mark it changed.
    std::unique_ptr<QFile> m_mountsFile;
    std::unique_ptr<QSocketNotifier> m_mountsWatch;
};
