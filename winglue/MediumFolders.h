#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <memory>
#include <mutex>
#include <unordered_map>

// A folder of a medium held open by a run, with the names it holds as the run knows them.
struct MediumFolder {
    FileHandle handle;
    dev_t device = 0;
    bool namesKnown = false;    // Names lists the folder (read once, then kept up to date)
    QSet<QByteArray> names;
    quint64 generation = 0;     // of the folders it was opened with
};

// What a copy session keeps of the media it writes. Each medium's root and folders are opened one
// folder at a time, never through a link and never onto another file system, and kept open
// between files: a handle is used as long as the mount table has not changed (one look at it
// per file, no walk of the path), and opened afresh after any change. Per medium it knows
// whether the file system makes unnamed files and whether it tells names apart by letter
// case, and it holds this run's work folder for named temporaries: "~BRM" and four hex
// digits at the medium's root, locked while it is in use, so that no other run takes what
// lies in it for a leftover. A work folder that no run holds, and that holds nothing but
// temporaries, is a leftover: it is removed when the medium is first opened.
// Copies and commits use it from two threads.
class MediumFolders {
public:
    MediumFolders();
    // Removes what is left in this run's work folders: those temporaries are this run's own.
    ~MediumFolders();
    MediumFolders(const MediumFolders&) = delete;
    MediumFolders& operator=(const MediumFolders&) = delete;

    using Folder = std::shared_ptr<MediumFolder>;
    // The folder of Dst, made with its missing parents when Create. Sets Outcome and Error
    // when it fails.
    Folder open(const MediumPath& dst, bool create, CopyOutcome* outcome, int* error);
    // The folder At (its relative path: the folder's own), the same way.
    Folder openFolder(const MediumPath& at, bool create, CopyOutcome* outcome, int* error);
    // Folder, opened earlier, while it is still one of those open: none once the mount table
    // has changed or the folders were closed since.
    Folder stillOpen(const Folder& folder);
    // This run's work folder on Dst's medium, made and locked when first wanted.
    std::shared_ptr<FileHandle> workFolder(const MediumPath& dst, CopyOutcome* outcome, int* error);
    // A new temporary's name in a work folder: "~" and seven hex digits, ".TMP".
    QByteArray nextTemporaryName();

    // Whether Dst's medium makes unnamed files; noted false once it refused one.
    bool makesUnnamedFiles(const MediumPath& dst);
    void refusesUnnamedFiles(const MediumPath& dst);
    // Whether Dst's medium tells "A.txt" from "a.txt".
    bool tellsCaseApart(const MediumPath& dst);

    // Whether Folder holds Name, as far as the run knows; Name is there now.
    bool holds(const Folder& folder, const QByteArray& name);
    void learn(const Folder& folder, const QByteArray& name);

    // Closes every folder and removes the work folders that are empty: the medium may be
    // taken out now.
    void clear();

private:
    struct Medium {
        QByteArray rootPath;
        dev_t device = 0;
        FileHandle root;
        bool unnamedFiles = true;
        bool caseApart = false;
        QHash<QByteArray, Folder> folders; // by relative path, "" for the root
        std::shared_ptr<FileHandle> work;
        QByteArray workName;
    };
    Medium* medium(const MediumPath& dst, CopyOutcome* outcome, int* error);
    // The lock, taken once the mount table was looked at: the folders are dropped when it
    // changed.
    std::unique_lock<std::mutex> lockSeeingMounts();
    // Removes the work folder, empty, from the medium's root (opened again if need be).
    void removeWorkFolder(Medium& medium);

    std::mutex m_mutex;
    std::unordered_map<dev_t, Medium> m_media;
    QSet<dev_t> m_cleaned; // media whose leftovers were looked for
    FileHandle m_mounts;   // the mount table, watched for changes
    quint64 m_generation = 1; // counts the times the folders were dropped
    quint32 m_nextTemporary = 0;
};

// Whether Name is of the forms of the work folders and the temporaries in them.
bool IsWorkFolderName(const QByteArray& name);
bool IsWorkTemporaryName(const QByteArray& name);
