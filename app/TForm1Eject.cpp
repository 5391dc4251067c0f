// Ejecting the medium of the chosen drive.
#include "app/TForm1.h"
#include "support/misc.h"

#include <QComboBox>

namespace {
// What the user is told of a failed eject: why, when it is that the disk service is missing.
QString EjectFailure(Port& port)
{
    return port.HasDiskService() ? QStringLiteral("ｲｼﾞｪｸﾄできませんでした")
                                 : QStringLiteral("UDisks2 がないのでｲｼﾞｪｸﾄできません");
}
}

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
        SetStatus(EjectFailure(port()));
}

QString TForm1::EjectTarget()
{
    // Asked from the exchange dialog: the drive stays chosen, for the copy goes on with it.
    if (EjectChosenMedium())
        return QString();
    const QString failure = EjectFailure(port());
    SetStatus(failure);
    return failure;
}
