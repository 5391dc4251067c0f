/*
 * Gathers copies that lie on a medium under temporary names and gives them their final names in
 * one go. The caller opens the medium before writing, adds each finished copy, and asks holdsName
 * and due whether a commit is needed first. m_names and m_bytes describe m_pending and are filled
 * and emptied along with it.
 */
#include "support/CopyBatch.h"
#include "support/CaseFold.h"

void CopyBatch::open(const RemovableDrive& medium)
{
    // The device is compared too, since another medium can turn up at the same mount point.
    if (m_handle.valid() && m_root == medium.mountPoint && m_device == medium.fsDevice)
        return;
    m_handle = m_port.OpenMedium(medium.mountPoint);
    m_root = medium.mountPoint;
    m_device = medium.fsDevice;
}

void CopyBatch::add(const PendingCopy& copy)
{
    // The clock starts with the first copy, so due measures the age of the oldest one.
    if (m_pending.isEmpty())
        m_started.start();
    m_pending.append(copy);
    m_names.insert(FoldCase(copy.destination.relative));
    m_bytes += static_cast<qint64>(copy.result.copied.size);
}

bool CopyBatch::holdsName(const MediumPath& dst) const
{
    return !m_names.isEmpty() && m_names.contains(FoldCase(dst.relative));
}

bool CopyBatch::due() const
{
    return !m_pending.isEmpty() && (m_bytes >= kMaxBytes || m_started.elapsed() >= kMaxMs);
}

CopyBatch::Outcome CopyBatch::commit()
{
    Outcome outcome;
    // The batch is emptied before any result is known, so both returns leave it ready for new
    // copies.
    const QList<PendingCopy> pending = std::exchange(m_pending, {});
    m_names.clear();
    m_bytes = 0;
    if (!m_handle.valid() && !pending.isEmpty())
        m_handle = m_port.OpenMedium(m_root);
    // The data first: a temporary is renamed only once its data is on the medium.
    if (!m_port.FlushMedium(m_handle)) {
        outcome.flushed = false;
        for (const PendingCopy& copy : pending) {
            m_port.DiscardFile(copy.destination, copy.result.temporary);
            outcome.failed.append({copy, CopyOutcome::WriteFailed});
        }
        m_handle.reset();
        return outcome;
    }
    for (const PendingCopy& copy : pending) {
        const CopyOutcome renamed = m_port.CommitFile(copy.destination, copy.result.temporary, copy.replace);
        if (renamed == CopyOutcome::Copied)
            outcome.committed.append(copy);
        else
            outcome.failed.append({copy, renamed});
    }
    // Then the names: a file counts as copied only once its name is durable too.
    if (!m_port.FlushMedium(m_handle)) {
        outcome.flushed = false;
        for (const PendingCopy& copy : std::as_const(outcome.committed))
            outcome.failed.append({copy, CopyOutcome::WriteFailed});
        outcome.committed.clear();
    }
    m_handle.reset();
    return outcome;
}
