#pragma once
#include "engine/CatalogueWriter.h"
#include "engine/CopyBatch.h"
#include "engine/MadeFiles.h"
#include "engine/MediumProver.h"
#include "engine/RunLedger.h"
#include "engine/RunState.h"

#include <memory>
#include <optional>

// An attempt that failed, for the exchange dialog's cause.
struct CopyFailure {
    CopyOutcome outcome = CopyOutcome::WriteFailed;
    QByteArray name;
    quint64 size = 0;
    qint64 files = 0; // how many files the medium lost
};

// The copies of a run on their way to being durable: the batch filling, the one committed
// in the background, and the files a failed commit lost, taken back to be copied again.
// What is committed goes to the ledger; with verification, once its medium is proven
// (FinishMedium).
class CommitPipeline {
public:
    struct TakenBack {
        QByteArray source;
        int row;
    };

    CommitPipeline(Port& port, RunState& state, RunLedger& ledger);

    // The copy session on Target's medium: the one open, or a new one once what is pending
    // on another medium is committed.
    CopySession& SessionOn(const RemovableDrive& target);
    // The medium is done with, its batches committed: what was read ahead is dropped and its
    // folders are closed; the next medium has a session of its own.
    void CloseSession() { m_session.reset(); }
    // The catalogue of the medium in use, whose room its copies keep free.
    CatalogueWriter& Catalogue() { return m_catalogue; }
    // The medium in use is finished, its batches committed: its catalogue at its root.
    void WriteCatalogue() { if (m_session) m_catalogue.Write(*m_session); }
    // The run ends: a batch still in flight (an error ended the run) is waited for, and the
    // session closed.
    void End();
    // The batch filling (CopyBatch).
    void Open(CopySession& session) { m_batch.open(session); }
    bool HoldsName(const MediumPath& dst) const { return m_batch.holdsName(dst); }
    void Add(PendingCopy copy) { m_batch.add(std::move(copy)); }
    // Whether this run made a file with Id, or under the name Relative: it never replaces one.
    bool Made(const FileIdentity& id, const QByteArray& relative) const { return m_made.holds(id, relative); }

    // Starts committing the filling batch when it is due, while the copying goes on.
    void CommitWhenDue();
    // Makes every batch durable; then the files count as copied and the history lines of
    // finished rows are written (with verification, once their medium is proven). False when
    // one failed.
    [[nodiscard]] bool CommitBatch();
    // The medium is finished: every batch committed, the session closed and, with
    // verification, the medium proven through a fresh mount: the files it gives back whole
    // count as copied, the others are taken back to be copied again. Its finish in the record.
    // EndedBy: the attempt that asks for the next medium, if one did.
    void FinishMedium(std::optional<CopyOutcome> endedBy = std::nullopt);

    // The outcome of a commit that failed since the medium was put in: it takes no more.
    std::optional<CopyOutcome> MediumFailed() const { return m_mediumFailed; }
    void MediumPutIn() { m_mediumFailed.reset(); }
    // The attempt that asks for the next medium, or the commit that failed since.
    void NoteFailure(const CopyFailure& failure) { m_lastFailure = failure; }
    const CopyFailure& LastFailure() const { return m_lastFailure; }

    bool HasTakenBack() const { return !m_takenBack.isEmpty(); }
    TakenBack TakeBack() { return m_takenBack.takeFirst(); }
    // The files taken back and not copied again: named as not written, with no line.
    void DropTakenBack();

private:
    // Takes the outcome of the batch in flight, if any, waiting for it: its files count as
    // copied or are taken back. False when it failed.
    [[nodiscard]] bool TakeCommitted();

    // What the medium gave back: its files counted as copied or taken back, its finish in
    // the record.
    void TakeProof(const MediumProver::Proof& proof);
    // A copy that no medium holds now: copied again. Counts against the medium unless Source
    // changed since it was copied.
    void TakeBackFile(const QByteArray& source, int row, quint64 size, CopyOutcome failure, qint64 files = 0);

    Port& m_port;
    RunState& m_state;
    RunLedger& m_ledger;
    MediumProver m_prover;    // the committed files of the medium until it is proven
    std::unique_ptr<CopySession> m_session; // of the medium being written; outlives the batches
    CopyBatch m_batch;        // copies not yet durable
    MadeFiles m_made;         // files made by this run: it never replaces them
    QList<TakenBack> m_takenBack; // copies that a failed commit lost: copied again
    // A commit failed, so: the next copy asks for another medium first, telling why.
    std::optional<CopyOutcome> m_mediumFailed;
    CopyFailure m_lastFailure; // of the attempt that asks for the next medium
    CatalogueWriter m_catalogue;
};
