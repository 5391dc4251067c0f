// The copy history file.
#include "app/TForm1.h"

void TForm1::WriteHistory(const QByteArrayList&) {}

