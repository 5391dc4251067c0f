#include "engine/CopyBatch.h"
#include "support/CaseFold.h"
#include "winglue/OnThreads.h"

#include <algorithm>
#include <vector>

namespace {
// Runs Part(0) to Part(Parts - 1) at once, the first on this thread.
template <class Part> void inParallel(qsizetype parts, const Part& part)
{
    std::vector<std::future<void>> others;
    for (qsizetype i = 1; i < parts; ++i)
        others.push_back(std::async(std::launch::async, part, i));
    part(0);
} // the others' futures wait for them
}

CopyBatch::~CopyBatch()
{
    if (m_inFlight.valid())
        m_inFlight.wait();
}

void CopyBatch::open(CopySession& session)
{
    const RemovableDrive& medium = session.Medium();
    if (m_rateRoot != medium.mountPoint || m_rateDevice != medium.fsDevice) { // another medium, of its own speed
        m_flushRate = 0;
        m_rateRoot = medium.mountPoint;
        m_rateDevice = medium.fsDevice;
    }
    if (m_filling.session == &session && m_filling.mark.valid() && m_filling.root == medium.mountPoint
        && m_filling.device == medium.fsDevice)
        return;
    m_filling.session = &session;
    m_filling.mark = session.MarkFlush();
    m_filling.root = medium.mountPoint;
    m_filling.device = medium.fsDevice;
}

void CopyBatch::add(PendingCopy copy)
{
    if (m_filling.copies.empty())
        m_filling.started.start();
    m_filling.names.insert(qHash(FoldCase(copy.destination.relative)));
    m_filling.bytes += static_cast<qint64>(copy.result.copied.size);
    m_filling.copies.push_back(std::move(copy));
}

bool CopyBatch::holdsName(const MediumPath& dst) const
{
    if (m_filling.names.isEmpty() && m_inFlightNames.isEmpty())
        return false;
    const size_t name = qHash(FoldCase(dst.relative));
    return m_filling.names.contains(name) || m_inFlightNames.contains(name);
}

bool CopyBatch::due() const
{
    const qint64 rate = m_flushRate.load();
    return !m_filling.copies.empty()
        && (m_filling.bytes >= kMaxBytes || qsizetype(m_filling.copies.size()) >= kMaxFiles
            || m_filling.started.elapsed() >= kMaxMs || (rate > 0 && m_filling.bytes > rate / 1000 * kMaxFlushMs));
}

void CopyBatch::startCommit()
{
    m_inFlightNames = std::exchange(m_filling.names, {});
    Batch batch = std::exchange(m_filling, {});
    batch.flushRate = &m_flushRate; // outlived: the batch is waited for before this one ends
    if (!batch.mark.valid() && batch.session)
        batch.mark = batch.session->MarkFlush();
    m_inFlight = std::async(std::launch::async, &CopyBatch::commit, std::move(batch));
}

CopyBatch::Outcome CopyBatch::takeInFlight()
{
    if (!m_inFlight.valid())
        return {};
    Outcome outcome = m_inFlight.get();
    m_inFlightNames.clear();
    return outcome;
}

CopyBatch::Outcome CopyBatch::commit(Batch batch)
{
    Outcome outcome;
    // The data first: a temporary is renamed only once its data is on the medium. Its flush
    // tells the medium's speed (one too quick to tell, none: a fast medium).
    QElapsedTimer flushing;
    flushing.start();
    const bool flushed = batch.session && batch.session->Flush(batch.mark);
    if (constexpr qint64 kLeastTold = 10'000'000; flushed && batch.flushRate) {
        const qint64 ns = flushing.nsecsElapsed();
        batch.flushRate->store(ns >= kLeastTold ? qint64(double(batch.bytes) * 1e9 / double(ns)) : 0);
    }
    if (!flushed) {
        outcome.flushed = false;
        for (PendingCopy& copy : batch.copies) {
            if (batch.session)
                batch.session->DiscardFile(copy.result.temporary);
            outcome.failed.emplace_back(std::move(copy), CopyOutcome::MediumFailed);
        }
        return outcome;
    }
    CopySession& session = *batch.session;
    // Then the copies are read back, where they are to be verified, and get their names: those
    // read back whole by one thread there and then, the others by a few threads, each naming
    // a run of the batch.
    const qsizetype count = qsizetype(batch.copies.size());
    const std::span<PendingCopy> copies(batch.copies.data(), size_t(count));
    std::vector<CopyOutcome> outcomes = verifyAll(session, copies);
    const qsizetype runs = std::clamp<qsizetype>(count / kFilesPerCommitter, 1, kCommitters);
    inParallel(runs, [&](qsizetype run) {
        nameEach(session, copies, count * run / runs, count * (run + 1) / runs, outcomes);
    });
    // The named stay in the batch's own list, which a run of a million small files would
    // otherwise hold twice; the others move out of it.
    qsizetype named = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const CopyOutcome renamed = outcomes[size_t(i)];
        if (renamed != CopyOutcome::Copied)
            outcome.failed.emplace_back(std::move(batch.copies[size_t(i)]), renamed);
        else if (named++ != i)
            batch.copies[size_t(named - 1)] = std::move(batch.copies[size_t(i)]);
    }
    batch.copies.erase(batch.copies.begin() + named, batch.copies.end());
    outcome.committed = std::move(batch.copies);
    // Then the names: a file counts as copied only once its name is durable too.
    if (!session.Flush(batch.mark)) {
        outcome.flushed = false;
        for (PendingCopy& copy : outcome.committed)
            outcome.failed.emplace_back(std::move(copy), CopyOutcome::MediumFailed);
        outcome.committed.clear();
    }
    return outcome;
}

std::vector<CopyOutcome> CopyBatch::verifyAll(CopySession& session, std::span<PendingCopy> copies)
{
    // The parts to read back, a large copy's in parts of its own, each of them its samples at
    // its head and at its end, and what each weighs: its bytes, and for a copy's first what
    // opening a file costs beside them.
    constexpr qint64 kFileWeight = 64 << 10;
    QList<CopyToVerify> parts;
    std::vector<size_t> copyOf;  // of each part, in Copies
    std::vector<long long> weights; // of each part
    std::vector<char> only;         // of each part: whether it is its copy's only one
    qsizetype verified = 0; // copies
    for (size_t i = 0; i < copies.size(); ++i) {
        PendingCopy& copy = copies[i];
        if (!copy.verify)
            continue;
        ++verified;
        const qint64 size = qint64(copy.result.copied.size);
        for (qint64 from = 0; from == 0 || from < size; from += kVerifyPart) {
            const bool last = from + kVerifyPart >= size;
            const qint64 end = last ? size : from + kVerifyPart;
            const bool whole = end - from <= 2 * kVerifySample;
            if (!whole) { // its head; then its tail
                parts.append({copy.source, copy.sourceRoot, &copy.result, from, from + kVerifySample});
                copyOf.push_back(i);
                only.push_back(false);
                weights.push_back(kVerifySample + (from == 0 ? kFileWeight : 0));
            }
            const qint64 tail = whole ? from : end - kVerifySample;
            parts.append({copy.source, copy.sourceRoot, &copy.result, tail, last ? -1 : end});
            copyOf.push_back(i);
            only.push_back(from == 0 && last && whole);
            weights.push_back(end - tail + (from == 0 && whole ? kFileWeight : 0));
        }
    }
    std::vector<CopyOutcome> outcomes(copies.size(), CopyOutcome::Copied);
    if (parts.isEmpty())
        return outcomes;
    // A few threads, each through a run of the parts of about the same weight: as many as the
    // files ask for (more for many small ones, which their opens bind, not the device), or
    // the parts of large copies. (Copies of a few megabytes read back slower by several
    // threads than by one: the device then reads them out of turn.)
    const qsizetype runs = std::max<qsizetype>({1, std::min(verified / kFilesPerCommitter, kSmallFileReaders),
                                                std::min(parts.size() - verified + 1, kCommitters)});
    const std::vector<size_t> runStart = RunsOfEqualWeight(weights, size_t(runs));
    std::vector<std::vector<CopyOutcome>> results(static_cast<size_t>(runs));
    inParallel(runs, [&](qsizetype run) {
        const qsizetype from = qsizetype(runStart[size_t(run)]);
        if (from == qsizetype(runStart[size_t(run + 1)]))
            return;
        const auto settleWhole = [&, from](qsizetype index, CopyOutcome part) {
            const qsizetype p = from + index;
            const size_t copy = copyOf[size_t(p)];
            if (only[size_t(p)]) { // no other thread reads a part of its copy
                outcomes[copy] = part;
                settle(session, copies[copy], outcomes[copy]);
            }
        };
        results[size_t(run)] = session.VerifyFiles(parts.mid(from, qsizetype(runStart[size_t(run + 1)]) - from), settleWhole);
    });
    // A copy is as its source when each of its parts is; else it ends as its first part that is not.
    for (qsizetype run = 0, p = 0; run < runs; ++run)
        for (const CopyOutcome part : results[size_t(run)]) {
            const size_t i = copyOf[size_t(p++)];
            if (copies[i].result.temporary.waiting() && outcomes[i] == CopyOutcome::Copied)
                outcomes[i] = part;
        }
    return outcomes;
}

void CopyBatch::nameEach(CopySession& session, std::span<PendingCopy> copies, qsizetype from, qsizetype to,
                         std::vector<CopyOutcome>& outcomes)
{
    for (qsizetype i = from; i < to; ++i)
        if (copies[size_t(i)].result.temporary.waiting())
            settle(session, copies[size_t(i)], outcomes[size_t(i)]);
}

void CopyBatch::settle(CopySession& session, PendingCopy& copy, CopyOutcome& outcome)
{
    // A copy gets its name with its digest: one whose temporary could not be read for it is
    // the medium's failure.
    if (outcome == CopyOutcome::Copied && !TakeHash(copy.result))
        outcome = CopyOutcome::MediumFailed;
    if (outcome == CopyOutcome::Copied && copy.verify) // the medium's proof remounts it
        session.LetCachedPagesGo(copy.result.temporary);
    if (outcome == CopyOutcome::Copied)
        outcome = session.CommitFile(copy.destination, copy.result.temporary, copy.replace);
    else
        session.DiscardFile(copy.result.temporary);
}
