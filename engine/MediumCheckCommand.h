#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

// `brindlemar --check FOLDER` and `brindlemar --restore FOLDER DEST`: the check and the
// restore of the medium mounted at Folder, in a terminal. The report goes to Out, the
// progress to Err (when it is a terminal); the exit status is the check's (or restore's).
int CheckCommand(Port& port, const QByteArray& folder, const QString& recordFolder, std::FILE* out, std::FILE* err);
int RestoreCommand(Port& port, const QByteArray& folder, const QByteArray& destination, const QString& recordFolder,
                   std::FILE* out, std::FILE* err);
