// The media spanner: files onto the medium in the chosen drive, the next medium when one
// cannot take them.
#include "engine/MediaSpanner.h"
#include "support/FileDir.h"
#include "support/History.h"
#include "winglue/Logging.h"

MediaSpanner::MediaSpanner(Port& port, RunState& state, RunLedger& ledger, CommitPipeline& pipeline)
    : m_port(port), m_state(state), m_ledger(ledger), m_pipeline(pipeline),
      m_medium(port, state.host(), state.plan().drive, state.plan().mediaWaitMs)
{
}

MediumPath MediaSpanner::DestinationOf(const QByteArray& source, const RemovableDrive& target) const
{
    QByteArray relative = source.mid(m_state.plan().sourceFolder.size());
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    return {target.mountPoint, relative, target.fsDevice};
}

void MediaSpanner::Begin()
{
    // The medium may have been changed since the drive was chosen.
    MediumPutIn(m_medium.ResolveChosenDrive());
}

void MediaSpanner::MediumPutIn(const std::optional<RemovableDrive>& target)
{
    if (target)
        m_ledger.MediumStarted(*target);
    m_fresh = target && IsEmptyMedium(target->mountPoint);
    m_maxFileSize = target ? m_port.MaxFileSize(target->mountPoint) : std::nullopt;
    m_pipeline.MediumPutIn();
}

void MediaSpanner::MakeRowFolder(const RemovableDrive& target, const QByteArray& row)
{
    // No error of its own: the copies into a folder that is not there fail, and say why.
    if (!m_pipeline.SessionOn(target).MakeFolder(row))
        qCWarning(lcBrindlemar) << "the folder" << row << "could not be made on" << target.mountPoint;
}

CopyOutcome MediaSpanner::CopyOnto(const QByteArray& source, bool failIfExists,
                                   const std::optional<RemovableDrive>& target, int row, std::span<const QByteArray> next)
{
    if (!target) { // none came after OK: that is what the dialog tells now
        m_pipeline.NoteFailure({CopyOutcome::NoMedium, ExtractFileName(source), 0});
        return CopyOutcome::NoMedium;
    }
    const MediumPath destination = DestinationOf(source, *target);
    // On a medium that ignores letter case a pending "A.txt" is "a.txt": it must have its
    // name before this one is tested against the names there. (What a failed commit lost
    // is taken back and copied again.)
    if (m_pipeline.HoldsName(destination))
        (void)m_pipeline.CommitBatch();
    CopySession& session = m_pipeline.SessionOn(*target);
    m_pipeline.Open(session);

    RunProgress& progress = m_state.Progress();
    CopyRequest request;
    request.sourceRoot = m_state.plan().sourceFolder;
    request.failIfExists = failIfExists;
    request.maxFileSize = m_maxFileSize.value_or(-1);
    request.progress = [this, &progress](qint64 done, qint64) {
        progress.setCurrent(done);
        m_state.ShowProgress(false);
    };
    request.next = next;
    // Never over a file this run made, under any of its names.
    request.isProtected = [this](const FileIdentity& id, const QByteArray& relative) {
        return m_pipeline.Made(id, relative);
    };
    CopyResult result = session.CopyFile(source, destination, request);
    if (result.outcome == CopyOutcome::SourceChanged) // rewritten while read: once more
        result = session.CopyFile(source, destination, request);
    m_pipeline.Catalogue().KeepRoom(session, *target, destination, result, m_fresh);

    progress.setCurrent(0);
    if (result.outcome == CopyOutcome::Copied) {
        progress.fileWritten(qint64(result.copied.size));
        m_pipeline.Add({.source = source, .sourceRoot = m_state.plan().sourceFolder, .destination = destination,
                        .result = std::move(result), .replace = !failIfExists, .verify = m_state.plan().verify, .tag = row});
        m_fresh = false;
        m_state.ShowProgress(false);
        return CopyOutcome::Copied;
    }
    m_pipeline.NoteFailure({result.outcome, ExtractFileName(source), result.copied.size});
    // Full, or the medium did not tell why: a file no medium holds, or refused.
    if (result.outcome == CopyOutcome::MediumFull || result.outcome == CopyOutcome::CreateFailed
        || result.outcome == CopyOutcome::WriteFailed) {
        const FailedCopy failure{result.outcome, result.copied.size, m_port.DiskFree(target->mountPoint),
                                 m_port.DiskCapacity(target->mountPoint), m_fresh};
        if (const std::optional<CopyOutcome> skip = SkipCause(failure))
            return *skip;
    }
    return result.outcome;
}

ExchangeAnswer MediaSpanner::AskForNextMedium()
{
    const CopyFailure& last = m_pipeline.LastFailure();
    const QString cause = ExchangeCause(last.outcome, last.name, last.size, last.files);
    m_medium.NoteDrivesAtExchange();
    m_pipeline.CloseSession(); // the sources may change while the user is asked; the next medium has its own
    m_state.ShowProgress(true);
    // The time the user takes does not count for the speed.
    m_state.Progress().pause(m_port.GetTickCount());
    const qint32 no = m_state.FMediaNo;
    const ExchangeAnswer answer = m_state.AskForNextMedium({no, m_state.plan().rules.prompt.arg(no), cause});
    m_state.Progress().resume(m_port.GetTickCount());
    return answer;
}

CopyOutcome MediaSpanner::CopySpanning(const QByteArray& source, int row, std::span<const QByteArray> next)
{
    const SpanRules& rules = m_state.plan().rules;
    std::optional<RemovableDrive> target = m_medium.Chosen();
    CopyOutcome outcome = m_pipeline.MediumFailed().value_or(CopyOutcome::MediumFailed);
    if (!m_pipeline.MediumFailed()) // else a commit failed: this medium takes no more
        outcome = CopyOnto(source, true, target, row, next);
    while (MeaningOf(outcome).effect == OutcomeMeaning::NextMedium && m_state.Running()) {
        // A medium pulled at the prompt holds what was reported on it; what a failed commit
        // or the medium's proof lost is taken back and copied again.
        m_pipeline.FinishMedium(outcome);
        if (target) // a medium that never came is not counted
            ++m_state.FMediaNo;
        const ExchangeAnswer answer = AskForNextMedium();
        if (answer == ExchangeAnswer::OK) {
            if (rules.estimate) {
                const quint32 now = m_port.GetTickCount();
                m_state.host().ShowCaption(QStringLiteral("次のﾒﾃﾞｨｱ交換予定は ")
                                           + ExchangeTime(m_port.Now(), now - m_state.FStartTick)
                                           + QStringLiteral(" です"));
                m_state.FStartTick = now;
            }
            target = m_medium.AwaitChosenMedium([this] { return m_state.Running(); },
                                                [this, status = m_state.Status()](bool waiting) {
                m_state.host().ShowStatus(waiting ? QStringLiteral("ﾒﾃﾞｨｱを待っています") : status);
            });
            MediumPutIn(target);
            const qint32 rowNo = m_state.FFolderIndex;
            if (target && rules.makeRowFolder && rowNo < m_state.plan().rows.size())
                MakeRowFolder(*target, m_state.plan().rows[rowNo].path);
            outcome = CopyOnto(source, !rules.retryOverwrites, target, row, next);
        } else if (answer == ExchangeAnswer::Abort) {
            m_state.FRunning = false;
            break;
        }
    }
    return outcome;
}
