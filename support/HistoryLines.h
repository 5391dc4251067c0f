#pragma once
#include "support/SlotTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <vector>

// The recorded lines of picked history files, compared as whole lines, byte for byte: two
// names that differ only in letter case are two files. Each recorded line answers for one
// file only.
//
// Each different line is kept once, in one buffer, with a flat table of its place and the
// copies left: a history of a million lines costs little more than its own size.
class HistoryLines {
public:
    // Adds every line of a history file's text (lines ended by CR LF, CR or LF).
    void addText(QByteArrayView text);
    // Adds a history file's text piece by piece (a line or a character may be cut between
    // pieces): every piece, then endText().
    void addPiece(QByteArrayView piece);
    void endText();
    // Reads the history file Path and adds its lines, calling GoOn after every piece read
    // (kPieceBytes); when GoOn answers false the reading stops, without the line under way.
    // Throws AppError naming the file when it cannot be read (a folder, a FIFO, missing).
    void addFile(const QByteArray& path, const std::function<bool()>& goOn = {});
    static constexpr qsizetype kPieceBytes = 1 << 20;
    // Bytes of the shortest line the copy run writes ("/a,0," and a time, then CR LF).
    static constexpr qsizetype kShortestLine = 26;

    // Removes one recorded copy of Line; false when none is left.
    bool take(QByteArrayView line);
    // The recorded lines left.
    qsizetype size() const { return m_size; }

private:
    // Adds the whole lines of m_pending, whose text from Before on is new, and keeps the rest.
    void addPendingLines(qsizetype before);
    // Adds the lines of Text: each ended by CR LF, CR or LF, the last one also without an end.
    void addLines(QByteArrayView text);
    // Adds Line of Hash; the table has room for it.
    void addLine(QByteArrayView line, quint32 hash);
    static constexpr int kBatch = 32;
    QByteArrayView lineAt(size_t index) const;
    size_t findSlot(QByteArrayView line, quint32 hash) const;

    QByteArray m_text;              // every different line, one after the other
    std::vector<quint64> m_ends;    // where each line of m_text ends
    std::vector<quint64> m_copies;  // the recorded copies left of each line
    SlotTable m_slots;              // of the lines of m_text
    QByteArray m_pending;           // the text of a piece after its last whole line
    qsizetype m_size = 0;
};
