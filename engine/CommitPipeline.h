#pragma once
#include "engine/CopyBatch.h"
#include "engine/MadeFiles.h"
#include "engine/RunLedger.h"
#include "engine/RunState.h"

#include <optional>

// An attempt that failed, for the exchange dialog's cause.
struct CopyFailure {
    CopyOutcome outcome = CopyOutcome::WriteFailed;
    QByteArray name;
    quint64 size = 0;
};

// The copies of a run on their way to being durable: the batch filling, the one committed
// in the background, and the files a failed commit lost, taken back to be copied again.
// What is committed goes to the ledger.
class CommitPipeline {
public:
    struct TakenBack {
        QByteArray source;
        int row;
    };

    CommitPipeline(Port& port, RunState& state, RunLedger& ledger);

    // The run's open folders of the media, which the copies and the commits share.
    MediumFolders& Folders() { return m_folders; }
    // The batch filling (CopyBatch).
    void Open(const RemovableDrive& medium) { m_batch.open(medium); }
    bool HoldsName(const MediumPath& dst) const { return m_batch.holdsName(dst); }
    void Add(const PendingCopy& copy) { m_batch.add(copy); }
    // Whether this run made a file with Id, or under the name Relative: it never replaces one.
    bool Made(const FileIdentity& id, const QByteArray& relative) const { return m_made.holds(id, relative); }

    // Starts committing the filling batch when it is due, while the copying goes on.
    void CommitWhenDue();
    // Makes every batch durable; then the files count as copied and the history lines of
    // finished rows are written. False when one failed.
    [[nodiscard]] bool CommitBatch();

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

    RunState& m_state;
    RunLedger& m_ledger;
    MediumFolders m_folders;  // folders of the media kept open between files
    CopyBatch m_batch;        // copies not yet durable
    MadeFiles m_made;         // files made by this run: it never replaces them
    QList<TakenBack> m_takenBack; // copies that a failed commit lost: copied again
    // A commit failed, so: the next copy asks for another medium first, telling why.
    std::optional<CopyOutcome> m_mediumFailed;
    CopyFailure m_lastFailure; // of the attempt that asks for the next medium
};
