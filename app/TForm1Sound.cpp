// The notification sound.
#include "app/TForm1.h"

void TForm1::NotifyDone() {}

void TForm1::PlaySoundSpec(const QString&) {}

void TForm1::MSSoundClick() {}
