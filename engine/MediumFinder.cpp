#include "engine/MediumFinder.h"
#include "support/DriveList.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace {
// How often a run that waits for a medium looks for one.
constexpr int kMediumPollMs = 200;
}

MediumFinder::MediumFinder(Port& port, RunHost& host, const RemovableDrive& chosen, qint32 waitMs)
    : m_port(port), m_host(host), m_chosen(chosen), m_waitMs(waitMs)
{
}

void MediumFinder::Follow(const RemovableDrive& drive)
{
    if (drive == m_chosen)
        return;
    m_chosen = drive;
    m_host.MediumChanged(drive);
}

std::optional<RemovableDrive> MediumFinder::ResolveChosenDrive()
{
    const std::optional<RemovableDrive> now = m_port.DriveInSlot(m_chosen.deviceKey);
    if (now)
        Follow(*now);
    return now;
}

std::optional<RemovableDrive> MediumFinder::MountedChosenMedium(QByteArrayList& tried)
{
    std::optional<RemovableDrive> now = MountedMediumInSlot(m_port, m_chosen.deviceKey, tried);
    if (now)
        Follow(*now);
    if (now && MediumMounted(*now))
        return now;
    return std::nullopt;
}

void MediumFinder::NoteDrivesAtExchange()
{
    m_drivesAtExchange = m_port.RemovableDrives() + m_port.UnmountedMedia();
}

std::optional<RemovableDrive> MediumFinder::AwaitChosenMedium(const std::function<bool()>& running,
                                                              const std::function<void(bool)>& waiting)
{
    QByteArrayList tried;
    std::optional<RemovableDrive> medium = MountedChosenMedium(tried);
    if (medium)
        return medium;

    // The desktop mounts a new stick a second or more after it is plugged in.
    const QDeadlineTimer deadline(std::max(m_waitMs, 0)); // negative would be forever
    waiting(true);
    while (!medium && running() && !deadline.hasExpired()) {
        m_host.WaitForMedium(int(std::min<qint64>(kMediumPollMs, deadline.remainingTime())));
        medium = MountedChosenMedium(tried);
    }
    waiting(false);
    if (medium || !running())
        return medium;

    // The next stick went into another port: the run goes on in that drive.
    const std::optional<RemovableDrive> other = OnlyNewMedium(
        m_drivesAtExchange, m_port.RemovableDrives() + m_port.UnmountedMedia(), m_chosen.deviceKey);
    if (!other || (other->mountPoint.isEmpty() && !m_port.MountMedium(other->source)))
        return std::nullopt;
    const std::optional<RemovableDrive> mounted = m_port.DriveInSlot(other->deviceKey);
    if (!mounted || !MediumMounted(*mounted))
        return std::nullopt;
    Follow(*mounted);
    return mounted;
}
