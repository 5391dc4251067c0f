#pragma once
#include "winglue/MountTable.h"
#include "winglue/Port.h"

#include <QDBusConnection>
#include <memory>

class QFile;
class QSocketNotifier;
class ToneOutput;
class WavePlayer;

// Where the Linux port looks for the system: both roots are parameters so tests can feed
// fixture trees, and the D-Bus connection on which UDisks2 answers.
struct LinuxPortConfig {
    QString procRoot = QStringLiteral("/proc");
    QString sysRoot = QStringLiteral("/sys");
    QDBusConnection bus = QDBusConnection::systemBus();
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
    CopyResult CopyFile(const QByteArray& src, const QByteArray& dst,
                        const CopyRequest& request) override;
    bool FlushMedium(const QByteArray& root) override;
    std::optional<FindData> FindFirstFile(const QByteArray& path) override;
    quint32 GetTickCount() override;
    void Sleep(qint64 ms) override;
    void Beep(int frequency, int ms) override;
    void PlaySound(const QString& waveFile) override;
    bool EjectMedia(const QByteArray& root) override;
    void OpenDocument(const QString& path) override;

private:
    LinuxPortConfig m_config;
    MountTable m_mounts;
    std::unique_ptr<ToneOutput> m_tones;
    std::unique_ptr<WavePlayer> m_waves;
    // The open mount table and the notifier that sees the kernel mark it changed.
    std::unique_ptr<QFile> m_mountsFile;
    std::unique_ptr<QSocketNotifier> m_mountsWatch;
};
