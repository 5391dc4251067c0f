// The media-spanning copier: files onto the medium in batches made durable together, the
// next medium when one is full.
#include "engine/CopyRun.h"
#include "support/History.h"
#include "winglue/Logging.h"

#include <QDateTime>

MediumPath CopyRun::DestinationOf(const QByteArray& source, const RemovableDrive& target) const
{
    QByteArray relative = source.mid(m_plan.sourceFolder.size());
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    return {target.mountPoint, relative, target.fsDevice};
}

void CopyRun::BeginRun(RecordKind kind)
{
    m_tally = RunTally(m_plan.startTick);
    m_tally.verifying = m_plan.verify;
    m_record = MediaRecord::Open(MediaRecord::Folder(), kind, QDateTime::currentSecsSinceEpoch());
    // The medium may have been changed since the drive was chosen.
    MediumPutIn(m_medium.ResolveChosenDrive());
}

void CopyRun::EndRecord()
{
    MediumDone();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!FRunning)
        m_record.Aborted(now);
    m_record.Ended(now);
}

void CopyRun::StartProgress(qint64 totalBytes)
{
    m_progress.start(totalBytes, m_port.GetTickCount());
    ShowProgress(true);
}

void CopyRun::ShowProgress(bool now)
{
    if (now)
        m_throttle.reset(RepaintThrottle::ProgressBar);
    if (!m_throttle.due(RepaintThrottle::ProgressBar))
        return;
    m_host.ShowProgress({m_progress.permyriad(), m_progress.text(m_port.GetTickCount()),
                         MediaText(FMediaNo, m_progress.total(), m_plan.bytesPerMedium)});
}

void CopyRun::MediumPutIn(const std::optional<RemovableDrive>& target)
{
    if (target) {
        m_record.MediumStarted(FMediaNo, *target);
        m_recordedMedium = FMediaNo;
    }
    m_fresh = target && IsEmptyMedium(target->mountPoint);
    m_maxFileSize = target ? m_port.MaxFileSize(target->mountPoint) : std::nullopt;
    m_mediumFailed.reset();
}

void CopyRun::MediumDone()
{
    if (m_recordedMedium == 0)
        return;
    m_record.MediumFinished(m_recordedMedium, m_plan.verify, QDateTime::currentSecsSinceEpoch());
    (void)m_record.Flush();
    m_recordedMedium = 0;
}

void CopyRun::MakeRowFolder(const RemovableDrive& target, const QByteArray& row)
{
    // No error of its own: the copies into a folder that is not there fail, and say why.
    if (!SessionOn(target).MakeFolder(row))
        qCWarning(lcBrindlemar) << "the folder" << row << "could not be made on" << target.mountPoint;
}

CopySession& CopyRun::SessionOn(const RemovableDrive& target)
{
    if (m_session && (m_session->Medium().mountPoint != target.mountPoint || m_session->Medium().fsDevice != target.fsDevice)) {
        (void)CommitBatch(); // what is pending lies on the other medium
        m_session.reset();
    }
    if (!m_session)
        m_session = m_port.OpenSession(target);
    return *m_session;
}

CopyOutcome CopyRun::CopyOnto(const QByteArray& source, bool failIfExists,
                              const std::optional<RemovableDrive>& target, int row, std::span<const QByteArray> next)
{
    if (!target) { // none came after OK: that is what the dialog tells now
        m_lastFailure = {CopyOutcome::NoMedium, ExtractFileName(source), 0};
        return CopyOutcome::NoMedium;
    }
    const MediumPath destination = DestinationOf(source, *target);
    // On a medium that ignores letter case a pending "A.txt" is "a.txt": it must have its
    // name before this one is tested against the names there. (What a failed commit lost
    // is taken back and copied again.)
    if (m_batch.holdsName(destination))
        (void)CommitBatch();
    CopySession& session = SessionOn(*target);
    m_batch.open(session);

    CopyRequest request;
    request.sourceRoot = m_plan.sourceFolder;
    request.failIfExists = failIfExists;
    request.maxFileSize = m_maxFileSize.value_or(-1);
    request.progress = [this](qint64 done, qint64) {
        m_progress.setCurrent(done);
        ShowProgress(false);
        m_host.LetLoopRun();
    };
    request.next = next;
    // Never over a file this run made, under any of its names.
    request.isProtected = [this](const FileIdentity& id, const QByteArray& relative) {
        return m_made.holds(id, relative);
    };
    CopyResult result = session.CopyFile(source, destination, request);
    if (result.outcome == CopyOutcome::SourceChanged) // rewritten while read: once more
        result = session.CopyFile(source, destination, request);

    m_progress.setCurrent(0);
    if (result.outcome == CopyOutcome::Copied) {
        m_progress.fileWritten(qint64(result.copied.size));
        m_batch.add({.source = source, .sourceRoot = m_plan.sourceFolder, .destination = destination,
                     .result = std::move(result), .replace = !failIfExists, .verify = m_plan.verify, .tag = row});
        m_fresh = false;
        ShowProgress(false);
        return CopyOutcome::Copied;
    }
    m_lastFailure = {result.outcome, ExtractFileName(source), result.copied.size};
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

bool CopyRun::TakeCommitted()
{
    if (!m_batch.committing())
        return true;
    m_batch.inFlight().wait(); // the window lives on its own thread while the medium works
    const CopyBatch::Outcome outcome = m_batch.takeInFlight();
    // A batch lies on one medium, flushed through one handle.
    const bool byName = !outcome.committed.empty() && !m_session->TellsCaseApart();
    for (const PendingCopy& copy : outcome.committed) {
        m_made.add(copy.result.identity, copy.destination.relative, byName);
        m_history.fileCopied(copy.tag, {copy.source, copy.result.copied});
        m_tally.addCopied(qint64(copy.result.copied.size), FMediaNo, copy.verify);
        m_record.FileCopied(FMediaNo, copy.destination.relative, copy.result.copied, copy.verify);
    }
    for (const auto& [copy, failure] : outcome.failed) {
        if (failure == CopyOutcome::NameRefused) {
            m_skipped.append({copy.source, SkipReason::NameRefused});
            m_history.fileDropped(copy.tag);
        } else {
            // The medium lost it, or had no room for its name: copied again, on the next
            // medium if this one fails again.
            m_takenBack.append({copy.source, copy.tag});
            m_progress.fileTakenBack(qint64(copy.result.copied.size));
            // A source changed since it was copied says nothing of the medium.
            if (failure != CopyOutcome::Exists && failure != CopyOutcome::SourceChanged && !m_mediumFailed) {
                m_mediumFailed = failure;
                m_lastFailure = {failure, ExtractFileName(copy.source), copy.result.copied.size};
            }
        }
    }
    if (m_history.hasReady() && !FLogFile.isEmpty())
        WriteHistory(m_history.takeReady());
    if (!outcome.committed.empty()) // as durable as the history lines
        (void)m_record.Flush();
    return outcome.failed.empty();
}

void CopyRun::CommitInBackground()
{
    // One batch in flight at a time. A failed one's files are taken back to be copied again.
    (void)TakeCommitted();
    m_batch.startCommit();
}

bool CopyRun::CommitBatch()
{
    const bool earlier = TakeCommitted();
    m_batch.startCommit();
    const bool ok = TakeCommitted() && earlier;
    if (m_session) // the medium may be taken out now: nothing of it is held open
        m_session->CloseFolders();
    return ok;
}

ExchangeAnswer CopyRun::AskForNextMedium()
{
    const QString cause = ExchangeCause(m_lastFailure.outcome, m_lastFailure.name, m_lastFailure.size);
    m_medium.NoteDrivesAtExchange();
    m_session.reset(); // the sources may change while the user is asked; the next medium has its own
    ShowProgress(true);
    // The time the user takes does not count for the speed.
    m_progress.pause(m_port.GetTickCount());
    const ExchangeAnswer answer = m_host.AskForNextMedium({FMediaNo, m_plan.rules.prompt.arg(FMediaNo), cause});
    m_progress.resume(m_port.GetTickCount());
    return answer;
}

CopyOutcome CopyRun::CopySpanning(const QByteArray& source, int row, std::span<const QByteArray> next)
{
    std::optional<RemovableDrive> target = m_medium.Chosen();
    CopyOutcome outcome = m_mediumFailed.value_or(CopyOutcome::MediumFailed);
    if (!m_mediumFailed) // else a commit failed: this medium takes no more
        outcome = CopyOnto(source, true, target, row, next);
    while (MeaningOf(outcome).effect == OutcomeMeaning::NextMedium && Running()) {
        // A medium pulled at the prompt holds what was reported on it; what a failed commit
        // lost is taken back and copied again.
        (void)CommitBatch();
        MediumDone();
        if (target) // a medium that never came is not counted
            ++FMediaNo;
        const ExchangeAnswer answer = AskForNextMedium();
        if (answer == ExchangeAnswer::OK) {
            if (m_plan.rules.estimate) {
                const quint32 now = m_port.GetTickCount();
                m_host.ShowCaption(QStringLiteral("次のﾒﾃﾞｨｱ交換予定は ")
                                   + ExchangeTime(QDateTime::currentDateTime(), now - FStartTick)
                                   + QStringLiteral(" です"));
                FStartTick = now;
            }
            target = m_medium.AwaitChosenMedium([this] { return Running(); }, [this, status = m_status](bool waiting) {
                m_host.ShowStatus(waiting ? QStringLiteral("ﾒﾃﾞｨｱを待っています") : status);
            });
            MediumPutIn(target);
            if (target && m_plan.rules.makeRowFolder && FFolderIndex < m_plan.rows.size())
                MakeRowFolder(*target, m_plan.rows[FFolderIndex].path);
            outcome = CopyOnto(source, !m_plan.rules.retryOverwrites, target, row, next);
        } else if (answer == ExchangeAnswer::Abort) {
            FRunning = false;
            break;
        }
    }
    return outcome;
}

CopyOutcome CopyRun::CopyEntry(const QByteArray& source, int index, int count, int row,
                               std::span<const QByteArray> next)
{
    SetStatus(QStringLiteral("(%1/%2) %3 ｺﾋﾟｰ中").arg(index + 1).arg(count).arg(DisplayPath(ExtractFileName(source))));
    const CopyOutcome outcome = CopySpanning(source, row, next);
    if (outcome != CopyOutcome::Copied) {
        const OutcomeMeaning meaning = MeaningOf(outcome);
        if (meaning.effect == OutcomeMeaning::Skip) // a folder that cannot be read is named, not its files
            m_skipped.append({outcome == CopyOutcome::SourceFolderUnreadable ? ExtractFilePath(source) : source,
                              meaning.reason});
        m_history.fileDropped(row);
        // No longer part of the run's bytes.
        if (const std::optional<FindData> entry = m_port.FindFirstFile(source))
            m_progress.fileGivenUp(qint64(entry->size));
    }
    if (m_batch.due())
        CommitInBackground();
    m_host.LetLoopRun();
    return outcome;
}

void CopyRun::CopyTakenBack(int index, int count)
{
    while (Running() && !m_takenBack.isEmpty()) {
        const TakenBack file = m_takenBack.takeFirst();
        // It was on a medium once: when the user gives up, it is named as not written.
        if (CopyEntry(file.source, index, count, file.row) != CopyOutcome::Copied && !Running())
            m_skipped.append({file.source, SkipReason::NotWritten});
    }
}

void CopyRun::FinishCopies()
{
    // Until everything is durable, also what a commit before the last exchange lost, or the
    // user gives up.
    while ((!CommitBatch() || !m_takenBack.isEmpty()) && Running())
        CopyTakenBack(0, 1);
    for (const TakenBack& file : std::as_const(m_takenBack)) {
        m_skipped.append({file.source, SkipReason::NotWritten});
        m_history.fileDropped(file.row);
    }
    m_takenBack.clear();
}

void CopyRun::CopyFiles(const QByteArrayList& files)
{
    const int row = m_history.openRow();
    const int count = static_cast<int>(files.size());
    for (int i = 0; Running() && i < count; ++i) {
        CopyTakenBack(i, count);
        m_history.fileInFlight(row);
        CopyEntry(files[i], i, count, row, std::span(files).subspan(size_t(i) + 1));
    }
    // Its lines are written with the next flush that finds all its files durable.
    m_history.closeRow(row);
}
