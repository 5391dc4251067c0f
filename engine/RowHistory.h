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
// row order. A row is whole when its loop went through all its files and each of them is
// durable: only then is it done.
class RowHistory {
public:
    // A ready row: its folder row in the plan, whether its loop went through all its files,
    // and whether it is whole.
    struct Outcome {
        int planRow;
        bool finished;
        bool whole;
    };

    // A row begins, for folder row PlanRow; its number.
    int openRow(int planRow);
    // The row's loop has ended, after all its files when Finished.
    void closeRow(int row, bool finished);
    // A file of the row that no medium will hold: its folder could not be read.
    void fileMissed(int row);
    // A file of the row is being copied; it stays in flight until copied or dropped.
    void fileInFlight(int row);
    // The file is durable: its line.
    void fileCopied(int row, const CopiedFile& file);
    // The file was not copied: no line.
    void fileDropped(int row);
    // Whether some row is ready.
    bool hasReady() const;
    // The lines of the ready rows, in row order; the rows are forgotten, and what became of
    // each is added to Outcomes.
    QList<CopiedFile> takeReady(QList<Outcome>& outcomes);
    // The folder rows whose loop went through all their files and that are not ready (the
    // run ended first): none of them is whole.
    QList<int> finishedNotReady() const;

private:
    struct Row {
        QList<CopiedFile> lines;
        int planRow = -1;
        int inFlight = 0;
        bool closed = false;
        bool finished = false; // its loop went through all its files
        bool whole = true;     // every file tried so far is durable or in flight
    };
    Row* find(int row);
    std::deque<Row> m_rows;
    int m_first = 0; // the number of m_rows.front()
};
