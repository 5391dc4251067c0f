/*
 * Holds back the lines of copied files until their row, and each row before it, is closed with
 * nothing in flight. takeReady drops such rows from the front and moves m_first on by one for
 * each, so the numbers of the remaining rows stay valid.
 */
#include "engine/RowHistory.h"

int RowHistory::openRow()
{
    m_rows.emplace_back();
    return m_first + static_cast<int>(m_rows.size()) - 1;
}

RowHistory::Row* RowHistory::find(int row)
{
    // A row already taken gives a negative index, so find returns null.
    const int i = row - m_first;
    return i >= 0 && i < static_cast<int>(m_rows.size()) ? &m_rows[i] : nullptr;
}

void RowHistory::closeRow(int row)
{
    if (Row* r = find(row))
        r->closed = true;
}

void RowHistory::fileInFlight(int row)
{
    if (Row* r = find(row))
        ++r->inFlight;
}

void RowHistory::fileCopied(int row, const CopiedFile& file)
{
    if (Row* r = find(row)) {
        r->lines.append(file);
        --r->inFlight;
    }
}

void RowHistory::fileDropped(int row)
{
    if (Row* r = find(row))
        --r->inFlight;
}

bool RowHistory::hasReady() const
{
    return !m_rows.empty() && m_rows.front().closed && m_rows.front().inFlight == 0;
}

QList<CopiedFile> RowHistory::takeReady()
{
    QList<CopiedFile> lines;
    while (hasReady()) {
        lines += m_rows.front().lines;
        m_rows.pop_front();
        ++m_first;
    }
    return lines;
}
