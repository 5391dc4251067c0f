// Destination drive and the Run menu.
#include "app/TForm1.h"
#include "support/DriveList.h"

#include <QAction>
#include <QComboBox>

void TForm1::CBCopyToChange()
{
    // The medium in the chosen drive's slot; one that no one has mounted is mounted first.
    const std::optional<RemovableDrive> chosen = ChosenDrive();
    QByteArrayList tried;
    std::optional<RemovableDrive> drive;
    if (chosen)
        drive = MountedMediumInSlot(port(), chosen->deviceKey, tried);
    if (drive)
        ShowChosenDrive(*drive);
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
    // An aborted run holds the busy switch until it has ended.
    const bool copying = IsBusy(BusyKind::Copy);
    const bool drive = ChosenDrive().has_value();
    const bool rows = RowCount() > 0;
    const bool canCopy = !IsBusy() && drive && rows;
    MRCopy->setEnabled(canCopy);
    MRDiffCopy->setEnabled(canCopy && !m_program.FLogFolder.isEmpty());
    MEEject->setEnabled(!IsBusy() && drive);
    MEFileSize->setEnabled(!FSized && !copying);
}

void TForm1::MountTableChange()
{
    // A run's drive and the rows it counts on stay as they are until it ends.
    if (IsBusy()) {
        m_drivesStale = true;
        m_run.Wake(); // a run that waits for a medium looks again
        return;
    }
    ListDrives();
}

void TForm1::ListDrives()
{
    m_drivesStale = false;
    const QList<RemovableDrive> drives = port().RemovableDrives() + port().UnmountedMedia();
    // While no drive is chosen the list says why the Run items are grey.
    CBCopyTo->setPlaceholderText(drives.isEmpty() ? QStringLiteral("ﾘﾑｰﾊﾞﾌﾞﾙﾒﾃﾞｨｱが見つかりません")
                                                  : QStringLiteral("ｺﾋﾟｰ先のﾄﾞﾗｲﾌﾞを選んでください"));
    QList<RemovableDrive> shown;
    for (int i = 0; i < CBCopyTo->count(); ++i)
        shown.append(CBCopyTo->itemData(i).value<RemovableDrive>());
    if (drives == shown)
        return;
    // The chosen drive keeps its selection while a medium is mounted in its slot; a medium
    // unmounted there leaves no drive chosen.
    const std::optional<RemovableDrive> chosen = ChosenDrive();
    int index = -1;
    CBCopyTo->clear();
    for (const RemovableDrive& drive : drives) {
        if (chosen && drive.deviceKey == chosen->deviceKey && !drive.mountPoint.isEmpty())
            index = CBCopyTo->count();
        CBCopyTo->addItem(DriveRowText(drive), QVariant::fromValue(drive));
    }
    CBCopyTo->setCurrentIndex(index); // not a user's choice: CBCopyToChange does not run
}
