// Ejecting the medium of the chosen drive.
#include "app/TForm1.h"

void TForm1::MEEjectClick() {}

void TForm1::EjectTarget() {}
