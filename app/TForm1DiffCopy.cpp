// The differential copy.
#include "app/TForm1.h"

void TForm1::MRDiffCopyClick() {}

void TForm1::CopyNewFiles(const QByteArrayList&) {}

