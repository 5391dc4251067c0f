#pragma once
#include "winglue/LongPath.h"

#include <QByteArray>
#include <sys/stat.h>

// Opens the files to be copied. Each source's folders are opened from the source folder on,
// none through a link; the folder of the last file stays open for the next file in it, as
// the files of a folder come one after another.
class SourceFiles {
public:
    // Src for reading, opened below Root (empty: Src as it stands); a link that is the file
    // itself counts as the file, as the file search takes it. -1 with errno set, and
    // FolderUnreadable set when its folder cannot be opened so.
    [[nodiscard]] int open(const QByteArray& src, const QByteArray& root, bool* folderUnreadable);

private:
    QByteArray m_root;
    QByteArray m_folder; // the folder of m_handle, with its last slash
    FileHandle m_handle;
};

// What tells a later look at a source that it is no longer as it was copied.
[[nodiscard]] quint64 SourceStamp(const struct stat& st);
// Whether two looks at an open source saw the same content: its size and times.
[[nodiscard]] bool SameContent(const struct stat& a, const struct stat& b);
