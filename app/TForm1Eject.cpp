// Ejecting the medium of the chosen drive.
#include "app/TForm1.h"
#include "support/misc.h"
#include "winglue/Logging.h"

#include <QComboBox>

// The one in its slot, wherever it is mounted, so that a stale mount point never names
// another drive's medium.
bool TForm1::EjectChosenMedium()
{
    const std::optional<RemovableDrive> drive = ResolveChosenDrive();
    return drive && EjectMedia(port(), drive->mountPoint);
}

void TForm1::MEEjectClick()
{
    if (EjectChosenMedium())
        CBCopyTo->setCurrentIndex(-1); // not a user's choice: CBCopyToChange does not run
    else
        SetStatus(QStringLiteral("ｲｼﾞｪｸﾄできませんでした"));
}

void TForm1::EjectTarget()
{
    // Asked from the exchange dialog, which goes on whatever came of it.
    if (!EjectChosenMedium())
        qCWarning(lcBrindlemar) << "the medium of the chosen drive could not be ejected";
}
