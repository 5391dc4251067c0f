// The chosen destination drive and the medium in it.
#include "app/TForm1.h"
#include "support/DriveList.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

namespace {
// How often a run that waits for a medium looks for one.
constexpr int kMediumPollMs = 200;
}

std::optional<RemovableDrive> TForm1::ChosenDrive() const
{
    if (CBCopyTo->currentIndex() < 0)
        return std::nullopt;
    return CBCopyTo->currentData().value<RemovableDrive>();
}

void TForm1::ShowChosenDrive(const RemovableDrive& drive)
{
    const int index = CBCopyTo->currentIndex();
    CBCopyTo->setItemText(index, DriveRowText(drive));
    CBCopyTo->setItemData(index, QVariant::fromValue(drive));
}

std::optional<RemovableDrive> TForm1::ResolveChosenDrive()
{
    const std::optional<RemovableDrive> chosen = ChosenDrive();
    if (!chosen)
        return std::nullopt;
    const std::optional<RemovableDrive> now = port().DriveInSlot(chosen->deviceKey);
    if (now)
        ShowChosenDrive(*now);
    return now;
}

std::optional<RemovableDrive> TForm1::MountedChosenMedium(QByteArrayList& tried)
{
    const std::optional<RemovableDrive> chosen = ChosenDrive();
    if (!chosen)
        return std::nullopt;
    std::optional<RemovableDrive> now = ResolveChosenDrive();
    if (!now) {
        for (const RemovableDrive& medium : port().UnmountedMedia()) {
            if (medium.deviceKey != chosen->deviceKey || tried.contains(medium.source))
                continue;
            tried.append(medium.source);
            // Whether this mount or the desktop's own one won, the mount table tells.
            (void)port().MountMedium(medium.source);
            now = ResolveChosenDrive();
            break;
        }
    }
    if (now && MediumMounted(*now))
        return now;
    return std::nullopt;
}

void TForm1::NoteDrivesAtExchange()
{
    m_drivesAtExchange = port().RemovableDrives() + port().UnmountedMedia();
}

std::optional<RemovableDrive> TForm1::AwaitChosenMedium()
{
    QByteArrayList tried;
    std::optional<RemovableDrive> medium = MountedChosenMedium(tried);
    const std::optional<RemovableDrive> chosen = ChosenDrive();
    if (medium || !chosen)
        return medium;

    // The desktop mounts a new stick a second or more after it is plugged in.
    {
        auto restore = qScopeGuard([this, status = Status()] { SetStatus(status); });
        SetStatus(QStringLiteral("ﾒﾃﾞｨｱを待っています"));
        const QDeadlineTimer deadline(std::max(FMediaWaitMs, 0)); // negative would be forever
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            guarded([&] {
                if (!FRunning || deadline.hasExpired() || (medium = MountedChosenMedium(tried)))
                    loop.quit();
            });
        });
        poll.start(kMediumPollMs);
        loop.exec();
    }
    if (medium || !FRunning)
        return medium;

    // The next stick went into another port: as a freed drive letter goes to it.
    const std::optional<RemovableDrive> other = OnlyNewMedium(
        m_drivesAtExchange, port().RemovableDrives() + port().UnmountedMedia(), chosen->deviceKey);
    if (!other || (other->mountPoint.isEmpty() && !port().MountMedium(other->source)))
        return std::nullopt;
    const std::optional<RemovableDrive> mounted = port().DriveInSlot(other->deviceKey);
    if (!mounted || !MediumMounted(*mounted))
        return std::nullopt;
    ShowChosenDrive(*mounted);
    return mounted;
}
