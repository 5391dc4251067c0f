// Ejecting the medium of the chosen drive.
#include "app/TForm1.h"
#include "support/misc.h"

#include <QComboBox>

namespace {
// Ejects the medium that is in the chosen drive now: the one in its slot, wherever it is
// mounted, so that a stale mount point never names another drive's medium.
bool EjectChosenMedium(TForm1& form)
{
    const std::optional<RemovableDrive> drive = form.ResolveChosenDrive();
    return drive && EjectMedia(form.port(), drive->mountPoint);
}

// What the user is told of a failed eject: why, when it is that the disk service is missing.
QString EjectFailure(Port& port)
{
    return port.HasDiskService() ? QStringLiteral("ｲｼﾞｪｸﾄできませんでした")
                                 : QStringLiteral("UDisks2 がないのでｲｼﾞｪｸﾄできません");
}
}

void TForm1::MEEjectClick()
{
    if (EjectChosenMedium(*this))
        CBCopyTo->setCurrentIndex(-1); // not a user's choice: CBCopyToChange does not run
    else
        SetStatus(EjectFailure(port()));
}

QString TForm1::EjectTarget()
{
    // Asked from the exchange dialog: the drive stays chosen, for the copy goes on with it.
    if (EjectChosenMedium(*this))
        return QString();
    const QString failure = EjectFailure(port());
    SetStatus(failure);
    return failure;
}
