// The media-spanning copier.
#include "app/TForm1.h"

void TForm1::CopyFiles(const QByteArrayList&) {}

QByteArray TForm1::DestinationOf(const QByteArray& source) const { return source; }

