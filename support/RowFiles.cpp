#include "support/RowFiles.h"

bool RowFiles(const QByteArray& root, const QByteArray& relative, const QStringList& masks, FileList& files,
              const EntryProc& proc)
{
    const QByteArray folder = JoinPath(root, relative);
    return RowFiles(OpenFolderHandle(root, folder).fd(), folder, masks, files, proc);
}

bool RowFiles(int dir, const QByteArray& folder, const QStringList& masks, FileList& files, const EntryProc& proc)
{
    bool readable = true;
    for (const QString& mask : masks)
        readable = FindFiles(dir, folder, mask, kFileSelection, files, proc) && readable;
    return readable;
}
