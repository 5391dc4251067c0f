// The copy run: every checked folder row onto the media in the chosen drive.
#include "engine/CopyRun.h"
#include "support/AppError.h"

#include <exception>

// The parts are built in the order the header declares them, and each is handed those built before
// it, so that order must stay: the plan before the state, the row loop last.
CopyRun::CopyRun(Port& port, RunHost& host, RunPlan plan)
    : m_plan(std::move(plan)), m_state(port, host, m_plan), m_ledger(port, m_state),
      m_pipeline(port, m_state, m_ledger), m_spanner(port, m_state, m_ledger, m_pipeline),
      m_loop(port, m_state, m_ledger, m_pipeline, m_spanner)
{
}

RunResult CopyRun::Execute(RecordKind kind, const std::function<void()>& steps)
{
    QString error;
    try {
        m_ledger.Begin(kind);
        m_spanner.Begin();
        steps();
    } catch (const AppError& e) {
        // An error skips only the steps still to come; the closing calls below run either way.
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    m_pipeline.WriteCatalogue();
    m_pipeline.End();
    m_ledger.End();
    RunResult result;
    // Aborted tells only that the run was no longer running at its end; an error is told apart, in
    // its own field.
    result.aborted = !m_state.FRunning;
    result.mediaNo = m_state.FMediaNo;
    result.folderIndex = m_state.FFolderIndex;
    result.skipped = m_ledger.skipped();
    result.tally = m_ledger.tally();
    result.elapsedMs = m_ledger.elapsedMs();
    result.error = error;
    result.recordError = m_ledger.recordError();
    return result;
}

RunResult CopyRun::ExecuteCopy()
{
    return Execute(RecordKind::Copy, [this] { m_loop.CopyRows(); });
}

RunResult CopyRun::ExecuteDiffCopy()
{
    return Execute(RecordKind::DiffCopy, [this] { m_loop.DiffCopySteps(); });
}
