#pragma once
#include "engine/CommitPipeline.h"
#include "engine/MediumFinder.h"
#include "engine/RunLedger.h"
#include "engine/RunState.h"

#include <optional>
#include <span>

// The media of a run: copies a file onto the medium in the chosen drive and, while the
// medium cannot take it, asks for the next one (with the cause and, for a copy run, when the
// exchange after it is due), waits for it to be mounted and tries again there.
class MediaSpanner {
public:
    MediaSpanner(Port& port, RunState& state, RunLedger& ledger, CommitPipeline& pipeline);

    // The chosen drive as the run last saw it.
    const RemovableDrive& Chosen() const { return m_medium.Chosen(); }
    // Starts the run's copying on the medium now in the chosen drive.
    void Begin();
    // The folder of a row (its relative path) on the medium of Target, with its parents.
    void MakeRowFolder(const RemovableDrive& target, const QByteArray& row);
    // Copies Source, asking for the next medium while the medium cannot take it, until it
    // is copied, skipped, or the user aborts. The outcome of the last attempt. Next: the
    // entries after it, which may be read ahead.
    CopyOutcome CopySpanning(const QByteArray& source, int row, std::span<const QByteArray> next);

private:
    // The destination on the medium of a source path below the source folder.
    MediumPath DestinationOf(const QByteArray& source, const RemovableDrive& target) const;
    // A medium was put in: whether it held nothing; its start in the record.
    void MediumPutIn(const std::optional<RemovableDrive>& target);
    // One attempt of Source onto Target: Copied (pending in the batch), a skip cause, or an
    // outcome that asks for the next medium.
    CopyOutcome CopyOnto(const QByteArray& source, bool failIfExists,
                         const std::optional<RemovableDrive>& target, int row, std::span<const QByteArray> next);
    // Asks for the next medium with the cause of the last failure; the answer.
    ExchangeAnswer AskForNextMedium();

    Port& m_port;
    RunState& m_state;
    RunLedger& m_ledger;
    CommitPipeline& m_pipeline;
    MediumFinder m_medium;
    bool m_fresh = false;     // the medium held nothing when put in, and nothing written since
    std::optional<qint64> m_maxFileSize; // of the medium's file system
};
