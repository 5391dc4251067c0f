// Size calculation and the status summary.
#include "app/TForm1.h"

void TForm1::MEFileSizeClick() {}

void TForm1::MEFileSizeStopClick() {}

void TForm1::ShowSummary() {}

