#pragma once
#include <QByteArray>

// The mask file of a source folder, "BRINDLEMAR.ELF": its mask list as comma text.

// The mask file in the folder Root (ending with "/"): the name as written, else the first
// regular file whose name is the same but for ASCII case (archives made on Windows); empty
// when there is none.
QByteArray MaskFileIn(const QByteArray& root);
