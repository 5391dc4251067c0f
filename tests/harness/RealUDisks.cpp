/*
 * Brings up a system bus, udevd and udisksd on fresh tmpfs folders, so a test talks to the real
 * disk service. start() goes in order of dependence and returns at the first failure; the fields
 * record how far it came, and the destructor takes down what they name.
 */
#include "tests/harness/RealUDisks.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
bool startQuietly(const QString& program, qint64* pid)
{
    QProcess process;
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The 90 s outlast the 60 s that udevadm settle is given, so its own timeout ends first.
    return process.waitForFinished(90000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}

bool RealUDisks::start()
{
    if (::mount("tmpfs", "/run", "tmpfs", 0, "size=16m,mode=0755") != 0)
        return false;
    for (const char* folder : {"/dev/disk", "/dev/block", "/media"}) {
        // mkdir succeeds only where the folder was missing, so the destructor removes no folder
        // that was there before.
        if (::mkdir(folder, 0755) == 0)
            m_madeInMachine.append(QByteArray(folder));
        if (::mount("tmpfs", folder, "tmpfs", 0, "size=1m,mode=0755") != 0)
            return false;
        m_ownFolders.append(QByteArray(folder));
    }
    QDir().mkpath(u"/run/dbus"_s);
    QDir().mkpath(u"/run/udev"_s);
    QProcess dbus;
    dbus.start(u"dbus-daemon"_s, {u"--system"_s, u"--fork"_s, u"--print-pid"_s});
    if (!dbus.waitForFinished(30000) || dbus.exitCode() != 0)
        return false;
    // With --fork the started process exits; the printed pid is that of the daemon left running.
    m_bus = dbus.readAllStandardOutput().trimmed().toLongLong();
    if (!run(u"/lib/systemd/systemd-udevd"_s, {u"--daemon"_s}))
        return false;
    m_udevd = true;
    // Replays the add events of block devices that were there before udevd, and lets them finish
    // before udisksd starts.
    if (!run(u"udevadm"_s, {u"trigger"_s, u"--action=add"_s, u"--subsystem-match=block"_s})
        || !run(u"udevadm"_s, {u"settle"_s, u"--timeout=60"_s})
        || !startQuietly(u"/usr/libexec/udisks2/udisksd"_s, &m_udisks))
        return false;
    m_connection = QDBusConnection::connectToBus(u"unix:path=/run/dbus/system_bus_socket"_s, u"test system bus"_s);
    // A detached start tells only that udisksd was launched; its name on the bus tells that it
    // serves. 200 waits of 50 ms give it about 10 s.
    for (int wait = 0; wait < 200; ++wait) {
        if (m_connection.isConnected()
            && m_connection.interface()->isServiceRegistered(u"org.freedesktop.UDisks2"_s).value())
            return true;
        QThread::msleep(50);
    }
    return false;
}

RealUDisks::~RealUDisks()
{
    if (m_udisks > 0)
        ::kill(pid_t(m_udisks), SIGTERM);
    if (m_udevd)
        (void)run(u"udevadm"_s, {u"control"_s, u"--exit"_s});
    if (m_bus > 0)
        ::kill(pid_t(m_bus), SIGTERM);
    // Detaching works even while a daemon just signalled still uses the folder, and must precede
    // rmdir, which fails on a mount point.
    for (const QByteArray& folder : m_ownFolders)
        ::umount2(folder.constData(), MNT_DETACH);
    for (const QByteArray& made : m_madeInMachine)
        ::rmdir(made.constData());
    QDBusConnection::disconnectFromBus(u"test system bus"_s);
}

bool RealUDisks::settle()
{
    return run(u"udevadm"_s, {u"settle"_s, u"--timeout=60"_s});
}
