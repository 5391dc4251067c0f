/*
 * Searches a folder, given by path or by open handle, once for each mask in list order, and
 * gathers the finds in the one list that all searches share.
 */
#include "support/RowFiles.h"

namespace {
template <class Search> bool eachMask(const QStringList& masks, Search&& search)
{
    bool readable = true;
    // The search stands left of &&, so later masks are still searched after one has failed.
    for (const QString& mask : masks)
        readable = search(mask) && readable;
    return readable;
}
}

bool RowFiles(const QByteArray& root, const QByteArray& relative, const QStringList& masks, FileList& files,
              const EntryProc& proc)
{
    return eachMask(masks, [&](const QString& mask) {
        return FindFiles(root, relative, mask, kFileSelection, files, proc);
    });
}

bool RowFiles(int dir, const QByteArray& folder, const QStringList& masks, FileList& files, const EntryProc& proc)
{
    return eachMask(masks, [&](const QString& mask) {
        return FindFiles(dir, folder, mask, kFileSelection, files, proc);
    });
}
