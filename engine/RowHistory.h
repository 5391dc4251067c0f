#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QList>
#include <deque>

// A file as it was copied: its history line records it so.
struct CopiedFile {
    QByteArray path;
    FindData entry;
};

// The history lines of a copy run's folder rows. A row's lines are ready once its loop has
// ended and every file of it is durable on a medium or given up; ready rows are taken in
// row order.
class RowHistory {
public:
    // A row begins; its number.
    int openRow();
    // The row's loop has ended.
    void closeRow(int row);
    // A file of the row is being copied; it stays in flight until copied or dropped.
    void fileInFlight(int row);
    // The file is durable: its line.
    void fileCopied(int row, const CopiedFile& file);
    // The file was not copied: no line.
    void fileDropped(int row);
    // Whether some row is ready.
    bool hasReady() const;
    // The lines of the ready rows, in row order; the rows are forgotten.
    QList<CopiedFile> takeReady();

private:
    struct Row {
        QList<CopiedFile> lines;
        int inFlight = 0;
        bool closed = false;
    };
    Row* find(int row);
    std::deque<Row> m_rows;
    int m_first = 0; // the number of m_rows.front()
};
