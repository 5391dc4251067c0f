// Destination drive and the Run menu.
#include "app/TForm1.h"

void TForm1::CBCopyToChange() {}

void TForm1::MRunClick() {}

