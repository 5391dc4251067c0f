// Destination drive and the Run menu.
#include "app/TForm1.h"

#include <QAction>
#include <QComboBox>
#include <sys/stat.h>

namespace {
// Whether the drive's file system is still mounted at its mount point: once it is gone,
// the bare folder left there would report the capacity of the disk it lies on.
bool MediumMounted(const RemovableDrive& drive)
{
    struct stat st;
    if (stat(drive.mountPoint.constData(), &st) != 0)
        return false;
    return drive.fsDevice == 0 || st.st_dev == drive.fsDevice;
}
}

void TForm1::CBCopyToChange()
{
    const std::optional<RemovableDrive> drive = ResolveChosenDrive();
    std::optional<qint64> capacity;
    if (drive && MediumMounted(*drive))
        capacity = port().DiskCapacity(drive->mountPoint);
    if (!capacity) {
        CBCopyTo->setCurrentIndex(-1); // raises no change of its own
        return;
    }
    FFreeSpace = *capacity;
    ShowSummary();
}

void TForm1::MRunClick()
{
    // An aborted run holds the busy switch until it has ended, though FRunning is false.
    const bool copying = FRunning || FCopying;
    const bool drive = ChosenDrive().has_value();
    const bool rows = RowCount() > 0;
    const bool canCopy = !copying && !FSizing && drive && rows;
    MRCopy->setEnabled(canCopy);
    MRDiffCopy->setEnabled(canCopy && !FLogFolder.isEmpty());
    MEEject->setEnabled(!copying && !FSizing && drive);
    MEFileSize->setEnabled(!FSized && !copying);
}
