// Settings dialogs, the mask dialog, the About box and the help text.
#include "app/TForm1.h"

void TForm1::MSProgramClick() {}

void TForm1::MSExtClick() {}

void TForm1::MHTextClick() {}

void TForm1::MHAboutClick() {}

void TForm1::SetMaskText(const QString&) {}

