// The commit pipeline: batches made durable together, the files a failed commit lost.
#include "engine/CommitPipeline.h"
#include "support/FileDir.h"

CommitPipeline::CommitPipeline(Port& port, RunState& state, RunLedger& ledger)
    : m_port(port), m_state(state), m_ledger(ledger), m_catalogue(port, state, ledger)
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
        m_ledger.FileCommitted(copy);
        m_catalogue.Committed(copy);
    }
    for (const auto& [copy, failure] : outcome.failed) {
        if (failure == CopyOutcome::NameRefused) {
            m_ledger.Skip(copy.source, SkipReason::NameRefused);
            m_ledger.FileDropped(copy.tag);
        } else {
            // The medium lost it, or had no room for its name: copied again, on the next
            // medium if this one fails again.
            m_takenBack.append({copy.source, copy.tag});
            m_state.Progress().fileTakenBack(qint64(copy.result.copied.size));
            // A source changed since it was copied says nothing of the medium.
            if (failure != CopyOutcome::Exists && failure != CopyOutcome::SourceChanged && !m_mediumFailed) {
                m_mediumFailed = failure;
                m_lastFailure = {failure, ExtractFileName(copy.source), copy.result.copied.size};
            }
        }
    }
    m_ledger.CommitTaken(!outcome.committed.empty());
    return outcome.failed.empty();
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
