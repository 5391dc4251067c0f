// Destination drive, Run menu and eject.
#include "app/TForm1.h"

void TForm1::CBCopyToChange() {}

void TForm1::MRunClick() {}

void TForm1::MEEjectClick() {}

void TForm1::EjectTarget() {}

std::optional<RemovableDrive> TForm1::ChosenDrive() const { return std::nullopt; }

std::optional<RemovableDrive> TForm1::ResolveChosenDrive() { return std::nullopt; }
