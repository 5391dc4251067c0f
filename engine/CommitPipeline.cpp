// The commit pipeline: batches made durable together, the files a failed commit lost.
#include "engine/CommitPipeline.h"
#include "engine/CopyOutcomes.h"
#include "support/FileDir.h"

CommitPipeline::CommitPipeline(Port& port, RunState& state, RunLedger& ledger)
    : m_port(port), m_state(state), m_ledger(ledger), m_prover(port, state), m_catalogue(port, state, ledger)
{
}

CopySession& CommitPipeline::SessionOn(const RemovableDrive& target)
{
    if (m_session && (m_session->Medium().mountPoint != target.mountPoint || m_session->Medium().fsDevice != target.fsDevice)) {
        (void)CommitBatch(); // what is pending lies on the other medium
        m_session.reset();
    }
    if (!m_session)
        m_session = m_port.OpenSession(target);
    return *m_session;
}

void CommitPipeline::End()
{
    (void)m_batch.takeInFlight();
    m_session.reset();
}

bool CommitPipeline::TakeCommitted()
{
    if (!m_batch.committing())
        return true;
    m_batch.inFlight().wait(); // the window lives on its own thread while the medium works
    const CopyBatch::Outcome outcome = m_batch.takeInFlight();
    // A batch lies on one medium, flushed through one handle.
    const bool byName = !outcome.committed.empty() && !m_session->TellsCaseApart();
    for (const PendingCopy& copy : outcome.committed) {
        m_made.add(copy.result.identity, copy.destination.relative, byName);
        m_catalogue.Committed(copy);
        if (m_state.plan().verify) // it counts once its medium is proven
            m_prover.Hold(copy, m_session->Medium());
        else
            m_ledger.FileCommitted(copy.source, copy.destination.relative, copy.result.copied,
                                   copy.result.sha256, copy.tag, false);
    }
    for (const auto& [copy, failure] : outcome.failed) {
        if (failure == CopyOutcome::NameRefused) {
            m_ledger.Skip(copy.source, SkipReason::NameRefused);
            m_ledger.FileDropped(copy.tag);
        } else {
            // The medium lost it, or had no room for its name: copied again, on the next
            // medium if this one fails again.
            TakeBackFile(copy.source, copy.tag, copy.result.copied.size, failure);
        }
    }
    m_ledger.CommitTaken(!outcome.committed.empty());
    return outcome.failed.empty();
}

void CommitPipeline::TakeBackFile(const QByteArray& source, int row, quint64 size, CopyOutcome failure, qint64 files)
{
    m_takenBack.append({source, row});
    m_state.Progress().fileTakenBack(qint64(size));
    // A source changed since it was copied says nothing of the medium.
    if (failure != CopyOutcome::Exists && failure != CopyOutcome::SourceChanged && !m_mediumFailed) {
        m_mediumFailed = failure;
        m_lastFailure = {failure, ExtractFileName(source), size, files};
    }
}

void CommitPipeline::FinishMedium(std::optional<CopyOutcome> endedBy)
{
    (void)CommitBatch(); // what a failed commit lost is taken back
    WriteCatalogue();
    CloseSession();      // nothing of the medium is held open: it may be unmounted
    if (!m_state.plan().verify) {
        m_ledger.MediumDone(MediumProof::Unverified, {});
        return;
    }
    // A medium that failed a write, a flush or a read-back has failed, whatever it gives back.
    const bool failedBefore = m_mediumFailed || endedBy == CopyOutcome::MediumFailed;
    const QString failure = ExchangeCause(m_lastFailure.outcome, m_lastFailure.name, m_lastFailure.size);
    MediumProver::Proof proof;
    if (m_prover.Holding()) {
        proof = m_prover.Prove();
    } else {
        proof.proof = MediumProof::NotProven;
        proof.why = QStringLiteral("ﾌｧｲﾙを書き込んでいません");
    }
    if (failedBefore) {
        proof.why = proof.proof == MediumProof::Failed ? failure + QStringLiteral("; ") + proof.why : failure;
        proof.proof = MediumProof::Failed;
    }
    TakeProof(proof);
    m_ledger.MediumDone(proof.proof, proof.why);
}

void CommitPipeline::TakeProof(const MediumProver::Proof& proof)
{
    // Verified only on a medium proven whole.
    const bool proven = proof.proof == MediumProof::Proven;
    for (const MediumProver::Held& file : proof.whole)
        m_ledger.FileCommitted(file.source, file.destination.relative, file.copied, file.sha256, file.tag, proven);
    if (!proof.lost.isEmpty()) {
        // What the medium lost is what the next one is asked for.
        m_mediumFailed.reset();
        for (const MediumProver::Held& file : proof.lost)
            TakeBackFile(file.source, file.tag, file.copied.size, proof.lostOutcome, proof.lost.size());
    }
    m_ledger.CommitTaken(!proof.whole.isEmpty());
}

void CommitPipeline::CommitWhenDue()
{
    if (!m_batch.due())
        return;
    // One batch in flight at a time. A failed one's files are taken back to be copied again.
    (void)TakeCommitted();
    m_batch.startCommit();
}

bool CommitPipeline::CommitBatch()
{
    const bool earlier = TakeCommitted();
    m_batch.startCommit();
    const bool ok = TakeCommitted() && earlier;
    if (m_session) // the medium may be taken out now: nothing of it is held open
        m_session->CloseFolders();
    return ok;
}

void CommitPipeline::DropTakenBack()
{
    for (const TakenBack& file : std::as_const(m_takenBack)) {
        m_ledger.Skip(file.source, SkipReason::NotWritten);
        m_ledger.FileDropped(file.row);
    }
    m_takenBack.clear();
}
