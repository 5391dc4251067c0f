// The copy run.
#include "app/TForm1.h"

void TForm1::MExecuteCopyClick() {}

