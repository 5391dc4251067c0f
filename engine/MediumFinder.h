#pragma once
#include "engine/RunHost.h"

#include <QByteArrayList>
#include <QList>
#include <functional>
#include <optional>

// The medium in a run's chosen drive: the one in the drive's slot, wherever it is mounted
// now. After an exchange it waits for the desktop to mount the new medium, or takes the one
// new medium put into another drive meanwhile, which the chosen drive then follows.
class MediumFinder {
public:
    MediumFinder(Port& port, RunHost& host, const RemovableDrive& chosen, qint32 waitMs);

    // The chosen drive as the run last saw it.
    const RemovableDrive& Chosen() const { return m_chosen; }
    // The medium in the chosen drive's slot now, or none.
    std::optional<RemovableDrive> ResolveChosenDrive();
    // Notes the drives and their media as the exchange dialog is shown.
    void NoteDrivesAtExchange();
    // After OK in the exchange dialog: the medium mounted in the chosen drive, waiting for
    // one while the slot is empty and Running says yes; else the one medium put into another
    // drive meanwhile. None when no medium came. Waiting is told true when the waiting
    // begins and false when it ends.
    std::optional<RemovableDrive> AwaitChosenMedium(const std::function<bool()>& running,
                                                    const std::function<void(bool)>& waiting);

private:
    std::optional<RemovableDrive> MountedChosenMedium(QByteArrayList& tried);
    void Follow(const RemovableDrive& drive);

    Port& m_port;
    RunHost& m_host;
    RemovableDrive m_chosen;
    qint32 m_waitMs;
    QList<RemovableDrive> m_drivesAtExchange;
};
