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
    // Then each copy is read back, where it is to be verified, and gets its name: by a few
    // threads, each through a run of the batch.
    const qsizetype count = batch.copies.size();
    std::vector<CopyOutcome> outcomes(size_t(count), CopyOutcome::Copied);
    const qsizetype runs = std::clamp<qsizetype>(count / kFilesPerCommitter, 1, kCommitters);
    const std::span<PendingCopy> copies(batch.copies.data(), size_t(count));
    const auto commitRun = [&](qsizetype run) {
        commitEach(port, folders, copies, count * run / runs, count * (run + 1) / runs, outcomes);
    };
    if (runs == 1) {
        commitRun(0);
    } else {
        std::vector<std::future<void>> committers;
        for (qsizetype run = 0; run < runs; ++run)
            committers.push_back(std::async(std::launch::async, commitRun, run));
    }
    for (qsizetype i = 0; i < count; ++i) {
        const CopyOutcome renamed = outcomes[size_t(i)];
        if (renamed == CopyOutcome::Copied)
            outcome.committed.append(batch.copies[i]);
        else
            outcome.failed.append({batch.copies[i], renamed});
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

void CopyBatch::commitEach(Port& port, MediumFolders& folders, std::span<PendingCopy> copies, qsizetype from,
                           qsizetype to, std::vector<CopyOutcome>& outcomes)
{
    QList<CopyToVerify> toVerify;
    std::vector<qsizetype> verifiedAt; // of each one in Copies
    for (qsizetype i = from; i < to; ++i) {
        const PendingCopy& copy = copies[size_t(i)];
        if (copy.verify) {
            toVerify.append({copy.source, copy.sourceRoot, &copy.result});
            verifiedAt.push_back(i);
        }
    }
    if (!toVerify.isEmpty()) {
        const std::vector<CopyOutcome> verified = port.VerifyFiles(toVerify);
        for (size_t v = 0; v < verifiedAt.size(); ++v)
            outcomes[size_t(verifiedAt[v])] = verified[v];
    }
    for (qsizetype i = from; i < to; ++i) {
        PendingCopy& copy = copies[size_t(i)];
        CopyOutcome& outcome = outcomes[size_t(i)];
        if (outcome == CopyOutcome::Copied)
            outcome = port.CommitFile(copy.destination, copy.result.temporary, copy.replace, folders);
        else
            port.DiscardFile(copy.result.temporary, folders);
        copy.result.temporary = {}; // it has its name now, or is gone: its handle is closed
    }
}
