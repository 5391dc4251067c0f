#pragma once
#include "engine/JobHost.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

// The walk of a source folder into the rows of the folder list.
struct WalkPlan {
    QByteArray root;   // the source folder, with its final "/"
    QByteArray label;  // the source folder as the label shows it: cut from every row
    bool sorted = false; // the rows in the order of their texts, as the list sorts them
};

struct WalkResult {
    // The source folder and every folder below it, relative to it ("/", "/a/", ...), in
    // the order of the walk, or of their texts as shown (DisplayPath) when sorted.
    QByteArrayList rows;
    bool stopped = false; // no longer wanted: the rows are not all there
};

// Walks Plan's root (CollectFolders); the status line follows the walk.
WalkResult WalkFolders(const WalkPlan& plan, JobHost& host);

// The status line's text during the folder walk: the folder without its final "/" (a mount
// point keeps it), then "  検索中".
QString FolderSearchText(const QByteArray& folder);
// The label's text for a source folder given without its final "/": a mount point is a
// drive root and keeps its final "/".
QByteArray SourceLabel(const QByteArray& folder);
