#pragma once
#include "support/FileDir.h"

#include <QByteArray>
#include <QStringList>

// Which files of a folder row a run takes: those that each mask in turn finds (FindFiles,
// selection kFileSelection), each file once, in the order the searches find them. The size
// calculation, the copy run and the differential copy all take a row's files from here.
// Proc sees every entry of every search. False when the folder could not be read (to its end)
// for every mask: what it yielded is listed.

// The row Relative below Root.
[[nodiscard]] bool RowFiles(const QByteArray& root, const QByteArray& relative, const QStringList& masks,
                            FileList& files, const EntryProc& proc = {});
// The same in the folder Folder that Dir is a handle on (OpenFolderHandle).
[[nodiscard]] bool RowFiles(int dir, const QByteArray& folder, const QStringList& masks, FileList& files,
                            const EntryProc& proc = {});
