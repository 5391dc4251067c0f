#pragma once
#include "support/SlotTable.h"
#include "winglue/FileAttributes.h"
#include "winglue/LongPath.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <functional>
#include <sys/types.h>

// File and folder helpers. Paths are the file system's bytes; a folder path ends with "/".

// The selection every command passes: plain, archive and read-only files.
constexpr quint8 kFileSelection = 25;

// Whether an entry with the attribute word Attr (AttributeWord) counts as a file for the
// selection.
bool AttrMatches(quint8 select, quint32 attr);

using EntryProc = std::function<void(const QByteArray& name)>;

// An ordered list of paths with a hash set for the duplicate test: paths compared exactly.
class FileList {
public:
    bool contains(const QByteArray& path) const;
    // Appends the path unless it is listed already; true when appended.
    bool addOnce(const QByteArray& path);
    qsizetype size() const { return m_paths.size(); }
    bool isEmpty() const { return m_paths.isEmpty(); }
    const QByteArray& at(qsizetype i) const { return m_paths.at(i); }
    const QByteArrayList& paths() const { return m_paths; }
    void clear();

private:
    size_t findSlot(const QByteArray& path, quint32 hash) const;

    QByteArrayList m_paths;
    SlotTable m_slots; // of m_paths
};

// Adds Folder + name for every entry of Folder (Root joined with Relative) that Mask matches
// and the selection keeps, unless listed already (first match keeps its place, paths
// compared exactly). Folder is opened from Root on without following a link below Root
// (OpenFolderBelow); an entry that is a link to a file counts as that file. Calls Proc with
// every entry's bare name, "." and ".." included. Not recursive. False when the folder
// could not be read (to its end): what it did yield is listed.
[[nodiscard]] bool FindFiles(const QByteArray& root, const QByteArray& relative, const QString& mask,
                             quint8 select, FileList& list, const EntryProc& proc = {});
// The same in the folder Folder that Dir is a handle on (OpenFolderHandle).
[[nodiscard]] bool FindFiles(int dir, const QByteArray& folder, const QString& mask, quint8 select,
                             FileList& list, const EntryProc& proc = {});
// A handle on Folder, which lies below Root, opened as FindFiles opens it; invalid when it
// cannot be opened.
FileHandle OpenFolderHandle(const QByteArray& root, const QByteArray& folder);
// Adds Folder + name + "/" for every subfolder of Folder that is not hidden, by name.
// Links to folders are not followed. False when the folder could not be read.
[[nodiscard]] bool FindSubFolders(const QByteArray& folder, QByteArrayList& list);
// Folder, then each subfolder followed at once by its own subtree; Proc sees each first. A
// folder that cannot be read is listed without what lies below it (told in the log). Each is
// listed without its first Cut bytes (the walk's rows are relative to the source folder).
void CollectFolders(const QByteArray& folder, QByteArrayList& list, const EntryProc& proc = {}, qsizetype cut = 0);
// Whether Path names an existing folder; false for a path ending with "/".
bool IsFolder(const QByteArray& path);
// Size in bytes, 0 when no file (a folder neither) exists there. Throws AppError when it
// cannot be opened.
qint64 FileByteSize(const QByteArray& path);
// The whole content, bytes unchanged but for a UTF-8 byte order mark at its start, which is
// dropped. Throws AppError when the file cannot be read.
QByteArray LoadFileText(const QByteArray& path);

// Everything up to and including the last "/".
QByteArray ExtractFilePath(const QByteArray& path);
// Everything after the last "/".
QByteArray ExtractFileName(const QByteArray& path);
// A path's text for the screen; bytes that are not UTF-8 show as replacement characters.
QString DisplayPath(const QByteArray& path);
// Root + Relative with exactly one "/" between them.
QByteArray JoinPath(const QByteArray& root, const QByteArray& relative);
// Folder with a final "/", added when it has none.
QByteArray WithFinalSlash(const QByteArray& folder);
QString WithFinalSlash(const QString& folder);
// Path without its final "/"s, except for "/" itself.
QByteArray WithoutFinalSlash(const QByteArray& path);
QString WithoutFinalSlash(const QString& path);
// Whether Path is the root of a mounted file system (a drive root).
bool IsMountPoint(const QByteArray& path);
// Whether Path, or the folder it would be made in, lies on the file system Device.
bool LiesOnDevice(const QByteArray& path, dev_t device);
// Whether a file (anything but a folder) exists at Path.
bool FileExists(const QByteArray& path);
// Whether the medium mounted at Root holds nothing but lost+found and the work folders of
// leftover temporaries.
bool IsEmptyMedium(const QByteArray& root);
