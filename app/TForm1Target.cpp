// The chosen destination drive and the medium in it.
#include "app/TForm1.h"
#include "support/DriveList.h"

#include <QComboBox>

std::optional<RemovableDrive> TForm1::ChosenDrive() const
{
    // The index is -1 when no row is current, as after a successful eject from the menu.
    if (CBCopyTo->currentIndex() < 0)
        return std::nullopt;
    return CBCopyTo->currentData().value<RemovableDrive>();
}

void TForm1::ShowChosenDrive(const RemovableDrive& drive)
{
    const int index = CBCopyTo->currentIndex();
    if (index < 0)
        return;
    CBCopyTo->setItemText(index, DriveRowText(drive));
    CBCopyTo->setItemData(index, QVariant::fromValue(drive));
}

// Looks the drive up again by its deviceKey and refreshes the row. When nothing is found the row
// keeps its last drive, though the caller gets nullopt.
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
