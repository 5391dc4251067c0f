#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <optional>

// Directory entries of files read through a handle on their folder, kept while the files
// asked for lie in one folder: each file costs one short lookup instead of a walk down its
// whole path.
class FolderEntries {
public:
    FolderEntries() = default;
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // The entry of the file at Path as a search of that path gives it (a link followed);
    // none when nothing is there.
    std::optional<FindData> entryOf(const QByteArray& path);

private:
    QByteArray m_folder; // ends with "/"
    int m_fd = -1;
};
