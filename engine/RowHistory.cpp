/*
 * Rows queue from openRow until takeReady removes them at the front, so one unready row holds back
 * all later ones. A call for a row already taken does nothing.
 */
#include "engine/RowHistory.h"

int RowHistory::openRow(int planRow)
{
    m_rows.emplace_back().planRow = planRow;
    return m_first + static_cast<int>(m_rows.size()) - 1;
}

RowHistory::Row* RowHistory::find(int row)
{
    // With m_first at 3 and two rows held, row 4 gives index 1; rows 2 and 5 give null.
    const int i = row - m_first;
    return i >= 0 && i < static_cast<int>(m_rows.size()) ? &m_rows[i] : nullptr;
}

void RowHistory::closeRow(int row, bool finished)
{
    if (Row* r = find(row)) {
        r->closed = true;
        r->finished = finished;
    }
}

void RowHistory::fileMissed(int row)
{
    if (Row* r = find(row))
        r->whole = false;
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
        // Pairs with an earlier fileInFlight: hasReady waits for exactly zero.
        --r->inFlight;
    }
}

void RowHistory::fileDropped(int row)
{
    if (Row* r = find(row)) {
        --r->inFlight;
        r->whole = false;
    }
}

bool RowHistory::hasReady() const
{
    return !m_rows.empty() && m_rows.front().closed && m_rows.front().inFlight == 0;
}

QList<CopiedFile> RowHistory::takeReady(QList<Outcome>& outcomes)
{
    QList<CopiedFile> lines;
    while (hasReady()) {
        lines += m_rows.front().lines;
        const Row& r = m_rows.front();
        // Read before pop_front, which destroys the row r refers to.
        outcomes.append({r.planRow, r.finished, r.finished && r.whole});
        m_rows.pop_front();
        ++m_first;
    }
    return lines;
}

QList<int> RowHistory::finishedNotReady() const
{
    QList<int> rows;
    // Readiness is not tested here, so takeReady has to run first.
    for (const Row& r : m_rows)
        if (r.finished)
            rows.append(r.planRow);
    return rows;
}
