/*
 * Finds a folder's mask file by its exact name first, and only then by comparing lowered names
 * entry by entry.
 */
#include "support/MaskFile.h"
#include "support/FileDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
const QByteArray kMaskFileName = "BRINDLEMAR.ELF";
}

QByteArray MaskFileIn(const QByteArray& root)
{
    const QByteArray exact = root + kMaskFileName;
    if (FileExists(exact))
        return exact;
    DIR* dir = opendir(root.constData());
    if (!dir)
        return {};
    const QByteArray wanted = kMaskFileName.toLower();
    QByteArray found;
    while (const dirent* entry = readdir(dir)) {
        struct stat st;
        // Flag 0 follows symbolic links, so a link to a regular file counts, while a folder of
        // that name is passed over.
        if (QByteArray(entry->d_name).toLower() == wanted
            && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            found = root + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}
