// The chosen destination drive and the medium in it.
#include "app/TForm1.h"

#include <QComboBox>

std::optional<RemovableDrive> TForm1::ChosenDrive() const
{
    if (CBCopyTo->currentIndex() < 0)
        return std::nullopt;
    return CBCopyTo->currentData().value<RemovableDrive>();
}

std::optional<RemovableDrive> TForm1::ResolveChosenDrive()
{
    const std::optional<RemovableDrive> chosen = ChosenDrive();
    if (!chosen)
        return std::nullopt;
    const std::optional<RemovableDrive> now = port().DriveInSlot(chosen->deviceKey);
    if (now) {
        const int index = CBCopyTo->currentIndex();
        CBCopyTo->setItemText(index, DisplayPath(now->mountPoint));
        CBCopyTo->setItemData(index, QVariant::fromValue(*now));
    }
    return now;
}
