#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <sys/stat.h>

// The attribute word of a directory entry, as a file search reports it.

enum FileAttribute : quint32 {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// Folder 0x10; regular file 0x20, plus 0x01 when its owner may not write it and 0x02 when
// its name begins with "."; anything else 0x04.
quint32 AttributeWord(const QByteArray& name, mode_t mode);
// The entry of the file named Name (no folder) whose status is St.
FindData FindDataOf(const QByteArray& name, const struct stat& st);
