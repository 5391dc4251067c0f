#include "engine/CopyBatch.h"
#include "support/CaseFold.h"

#include <algorithm>
#include <vector>

CopyBatch::~CopyBatch()
{
    if (m_inFlight.valid())
        m_inFlight.wait();
}

void CopyBatch::open(const RemovableDrive& medium)
{
    if (m_filling.handle.valid() && m_filling.root == medium.mountPoint && m_filling.device == medium.fsDevice)
        return;
    m_filling.handle = m_port.OpenMedium(medium.mountPoint);
    m_filling.root = medium.mountPoint;
    m_filling.device = medium.fsDevice;
}

void CopyBatch::add(const PendingCopy& copy)
{
    if (m_filling.copies.isEmpty())
        m_filling.started.start();
    m_filling.copies.append(copy);
    m_filling.names.insert(FoldCase(copy.destination.relative));
    m_filling.bytes += static_cast<qint64>(copy.result.copied.size);
}

bool CopyBatch::holdsName(const MediumPath& dst) const
{
    if (m_filling.names.isEmpty() && m_inFlightNames.isEmpty())
        return false;
    const QByteArray name = FoldCase(dst.relative);
    return m_filling.names.contains(name) || m_inFlightNames.contains(name);
}

bool CopyBatch::due() const
{
    return !m_filling.copies.isEmpty()
        && (m_filling.bytes >= kMaxBytes || m_filling.copies.size() >= kMaxFiles
            || m_filling.started.elapsed() >= kMaxMs);
}

void CopyBatch::startCommit()
{
    m_inFlightNames = std::exchange(m_filling.names, {});
    Batch batch = std::exchange(m_filling, {});
    if (!batch.handle.valid() && !batch.root.isEmpty())
        batch.handle = m_port.OpenMedium(batch.root);
    m_inFlight = std::async(std::launch::async, &CopyBatch::commit, std::ref(m_port), std::ref(m_folders), std::move(batch));
}

CopyBatch::Outcome CopyBatch::takeInFlight()
{
    if (!m_inFlight.valid())
        return {};
    Outcome outcome = m_inFlight.get();
    m_inFlightNames.clear();
    return outcome;
}

CopyBatch::Outcome CopyBatch::commit(Port& port, MediumFolders& folders, Batch batch)
{
    Outcome outcome;
    // The data first: a temporary is renamed only once its data is on the medium.
    if (!port.FlushMedium(batch.handle)) {
        outcome.flushed = false;
        for (PendingCopy& copy : batch.copies) {
            port.DiscardFile(copy.result.temporary, folders);
            copy.result.temporary = {};
            outcome.failed.append({copy, CopyOutcome::MediumFailed});
        }
        return outcome;
    }
    // What the medium gives back, several files at a time.
    std::vector<CopyOutcome> verified(batch.copies.size(), CopyOutcome::Copied);
    const bool verifying = std::any_of(batch.copies.cbegin(), batch.copies.cend(),
                                       [](const PendingCopy& copy) { return copy.verify; });
    if (verifying) {
        std::vector<std::future<void>> readers;
        const size_t stripes = std::min<size_t>(kVerifiers, batch.copies.size());
        for (size_t stripe = 0; stripe < stripes; ++stripe)
            readers.push_back(std::async(std::launch::async, [&, stripe] {
                for (size_t i = stripe; i < verified.size(); i += stripes) {
                    const PendingCopy& copy = batch.copies[qsizetype(i)];
                    if (copy.verify)
                        verified[i] = port.VerifyFile(copy.source, copy.result, copy.sourceRoot);
                }
            }));
    }
    for (qsizetype i = 0; i < batch.copies.size(); ++i) {
        PendingCopy& copy = batch.copies[i];
        if (verified[size_t(i)] != CopyOutcome::Copied) {
            port.DiscardFile(copy.result.temporary, folders);
            copy.result.temporary = {};
            outcome.failed.append({copy, verified[size_t(i)]});
            continue;
        }
        const CopyOutcome renamed = port.CommitFile(copy.destination, copy.result.temporary, copy.replace, folders);
        copy.result.temporary = {}; // it has its name now, or is gone: its handle is closed
        if (renamed == CopyOutcome::Copied)
            outcome.committed.append(copy);
        else
            outcome.failed.append({copy, renamed});
    }
    // Then the names: a file counts as copied only once its name is durable too.
    if (!port.FlushMedium(batch.handle)) {
        outcome.flushed = false;
        for (const PendingCopy& copy : std::as_const(outcome.committed))
            outcome.failed.append({copy, CopyOutcome::MediumFailed});
        outcome.committed.clear();
    }
    return outcome;
}
