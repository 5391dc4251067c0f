#pragma once
#include "engine/CommitPipeline.h"
#include "engine/MediaSpanner.h"
#include "engine/RowLoop.h"
#include "engine/RunHost.h"
#include "engine/RunLedger.h"
#include "engine/RunPlan.h"
#include "engine/RunResult.h"
#include "engine/RunState.h"

#include <functional>

// A copy run or a differential copy: the files of the plan's checked rows onto the media in
// the chosen drive, one medium after another, in batches made durable together. It runs on
// the thread that calls it and talks to its caller only through its host. Its parts: the
// row loop (the files, one after another), the media spanner (the next medium), the commit
// pipeline (the batches) and the ledger (history, record, tally, skips), which share the
// run's state.
class CopyRun {
public:
    CopyRun(Port& port, RunHost& host, RunPlan plan);
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    // The copy run: every checked row onto the media, with its history lines.
    RunResult ExecuteCopy();
    // The differential copy: the files of the checked rows that no picked history file
    // records.
    RunResult ExecuteDiffCopy();

    // The row the copy run is on, or the one after the last it reached once it has ended;
    // from any thread.
    qint32 FolderIndex() const { return m_state.FFolderIndex; }

private:
    // Begins the run of Kind, runs Steps and ends it; an error they raise ends the run and
    // is told in the result.
    RunResult Execute(RecordKind kind, const std::function<void()>& steps);

    RunPlan m_plan;
    RunState m_state;
    RunLedger m_ledger;
    CommitPipeline m_pipeline;
    MediaSpanner m_spanner;
    RowLoop m_loop;
};
