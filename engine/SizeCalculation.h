#pragma once
#include "engine/JobHost.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

// The size calculation: for every folder row, the files a run would take and their bytes.
struct SizePlan {
    QByteArray sourceFolder;
    QByteArrayList rows; // relative to the source folder, in the list's order
    QStringList masks;
};

// A row's record: its files and their bytes.
struct RowSize {
    qint32 fileCount = 0;
    qint64 totalBytes = 0;
    bool unreadable = false; // the folder could not be read (to its end)
};

struct SizeResult {
    // The records of the first rows, in order: of every row, unless stopped or ended by
    // an error. A row stopped while measured has all its files and the bytes summed so far.
    QList<RowSize> records;
    bool stopped = false;
    QString error; // a file that could not be measured
};

// Measures the rows in order until the host no longer wants it: the stop is tested at every
// entry of a search, before every file measured and after every row; a row stopped during
// its search gets no record.
SizeResult MeasureRows(const SizePlan& plan, JobHost& host);
