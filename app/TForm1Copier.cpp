// The media-spanning copier: files onto the medium in batches made durable together, the
// next medium when one is full.
#include "app/AwaitPumping.h"
#include "app/CopySession.h"
#include "app/Forms.h"
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "support/CaseFold.h"
#include "support/CopyFailure.h"
#include "support/ExchangeCause.h"
#include "support/History.h"
#include "winglue/Logging.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <cerrno>

MediumPath TForm1::DestinationOf(const QByteArray& source, const RemovableDrive& target) const
{
    QByteArray relative = source.mid(FFromFolder.size());
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    return {target.mountPoint, relative, target.fsDevice};
}

void TForm1::BeginRun(const SpanRules& rules)
{
    m_session = std::make_unique<CopySession>(port(), rules);
    m_tally = RunTally(port().GetTickCount());
    // The medium may have been changed since the drive was chosen.
    MediumPutIn(ResolveChosenDrive());
}

void TForm1::StartProgress(qint64 totalBytes)
{
    m_session->progress.start(totalBytes, port().GetTickCount());
    CopyProgress->setRange(0, 10000);
    CopyProgress->show();
    ShowProgress(true);
}

void TForm1::ShowProgress(bool now)
{
    if (now)
        m_throttle.reset(RepaintThrottle::ProgressBar);
    if (!m_throttle.due(RepaintThrottle::ProgressBar))
        return;
    const RunProgress& progress = m_session->progress;
    CopyProgress->setValue(progress.permyriad());
    CopyProgress->setFormat(progress.text(port().GetTickCount()));
    CopyProgress->setToolTip(MediaText(FMediaNo, progress.total(), FFreeSpace));
}

void TForm1::MediumPutIn(const std::optional<RemovableDrive>& target)
{
    m_session->fresh = target && IsEmptyMedium(target->mountPoint);
    m_session->mediumFailed = false;
}

void TForm1::MakeRowFolder(const RemovableDrive& target, const QByteArray& row)
{
    // No error of its own: the copies into a folder that is not there fail, and say why.
    if (!ForceDirectories(target.mountPoint, row, target.fsDevice))
        qCWarning(lcBrindlemar) << "the folder" << row << "could not be made on" << target.mountPoint;
}

CopyOutcome TForm1::CopyOnto(const QByteArray& source, bool failIfExists,
                             const std::optional<RemovableDrive>& target, int row)
{
    if (!target)
        return CopyOutcome::NoMedium;
    CopySession& session = *m_session;
    const MediumPath destination = DestinationOf(source, *target);
    // On a medium that ignores letter case a pending "A.txt" is "a.txt": it must have its
    // name before this one is tested against the names there. (What a failed commit lost
    // is taken back and copied again.)
    if (session.batch.holdsName(destination))
        (void)CommitBatch();
    session.batch.open(*target);

    auto progress = [this, &session](qint64 done, qint64) {
        session.progress.setCurrent(done);
        ShowProgress(false);
        PumpMessages();
    };

    CopyRequest request;
    request.sourceRoot = FFromFolder;
    request.failIfExists = failIfExists;
    request.removeLeftovers =
        !session.cleaned.contains({target->fsDevice, ExtractFilePath(destination.relative)});
    request.progress = progress;
    request.methods = &session.methods;
    request.folders = &session.folders;
    // Never over a file this run made, under any of its names.
    request.isProtected = [&session](const FileIdentity& id, const QByteArray& relative) {
        return session.made.contains(id) || session.madeNames.contains({id.device, FoldCase(relative)});
    };
    CopyResult result = port().CopyFile(source, destination, request);
    session.cleaned.insert({target->fsDevice, ExtractFilePath(destination.relative)});
    if (result.outcome == CopyOutcome::SourceChanged) // rewritten while read: once more
        result = port().CopyFile(source, destination, request);

    session.progress.setCurrent(0);
    if (result.outcome == CopyOutcome::Copied) {
        session.batch.add({source, destination, result, !failIfExists, row});
        session.fresh = false;
        session.progress.fileWritten(qint64(result.copied.size));
        ShowProgress(false);
        return CopyOutcome::Copied;
    }
    session.lastFailure = {result.outcome, result.error, ExtractFileName(source), result.copied.size};
    // A medium that failed to write (I/O error) is not refusing the file: it is worn out.
    if ((result.outcome == CopyOutcome::CreateFailed || result.outcome == CopyOutcome::WriteFailed)
        && result.error != EIO) {
        const FailedCopy failure{result.outcome, result.copied.size, port().DiskFree(target->mountPoint),
                                 port().DiskCapacity(target->mountPoint), session.fresh};
        if (const std::optional<CopyOutcome> skip = SkipCause(failure))
            return *skip;
    }
    return result.outcome;
}

bool TForm1::TakeCommitted()
{
    CopySession& session = *m_session;
    if (!session.batch.committing())
        return true;
    AwaitPumping(session.batch.inFlight()); // the window lives while the medium works
    const CopyBatch::Outcome outcome = session.batch.takeInFlight();
    for (const PendingCopy& copy : outcome.committed) {
        session.made.insert(copy.result.identity);
        session.madeNames.insert({copy.destination.device, FoldCase(copy.destination.relative)});
        session.history.fileCopied(copy.tag, {copy.source, copy.result.copied});
        m_tally.addCopied(qint64(copy.result.copied.size), FMediaNo);
    }
    for (const auto& [copy, failure] : outcome.failed) {
        if (failure == CopyOutcome::NameRefused) {
            session.skipped.append({copy.source, SkipReason::NameRefused});
            session.history.fileDropped(copy.tag);
        } else {
            // The medium lost it: copied again, on the next medium if this one fails again.
            session.takenBack.append({copy.source, copy.tag});
            session.progress.fileTakenBack(qint64(copy.result.copied.size));
            session.mediumFailed = session.mediumFailed || failure != CopyOutcome::Exists;
        }
    }
    if (session.history.hasReady() && !FLogFile.isEmpty())
        WriteHistory(session.history.takeReady());
    return outcome.failed.isEmpty();
}

void TForm1::CommitInBackground()
{
    // One batch in flight at a time. A failed one's files are taken back to be copied again.
    (void)TakeCommitted();
    m_session->batch.startCommit();
}

bool TForm1::CommitBatch()
{
    const bool earlier = TakeCommitted();
    m_session->batch.startCommit();
    const bool ok = TakeCommitted() && earlier;
    m_session->folders.clear(); // the medium may be taken out now: nothing of it is held open
    return ok;
}

int TForm1::AskForNextMedium(const QString& text)
{
    const CopySession& session = *m_session;
    const CopySession::Failure& failure = session.lastFailure;
    const QString cause = ExchangeCause(failure.outcome, failure.error == EIO, failure.name, failure.size);
    NoteDrivesAtExchange();
    ShowProgress(true);
    // The time the user takes does not count for the speed.
    m_session->progress.pause(port().GetTickCount());
    const auto resume = qScopeGuard([this] { m_session->progress.resume(port().GetTickCount()); });
    return FDiskEject->Ask(text, cause);
}

CopyOutcome TForm1::CopySpanning(const QByteArray& source, int row)
{
    CopySession& session = *m_session;
    std::optional<RemovableDrive> target = ChosenDrive();
    CopyOutcome outcome = CopyOutcome::WriteFailed;
    if (session.mediumFailed) // a commit failed: this medium writes no more
        session.lastFailure = {outcome, EIO, ExtractFileName(source), 0};
    else
        outcome = CopyOnto(source, true, target, row);
    while (AsksForNextMedium(outcome) && FRunning) {
        // A medium pulled at the prompt holds what was reported on it; what a failed commit
        // lost is taken back and copied again.
        (void)CommitBatch();
        if (target) // a medium that never came is not counted
            ++FMediaNo;
        const int answer = AskForNextMedium(session.rules.prompt.arg(FMediaNo));
        if (answer == ModalDialog::ResultOK) {
            if (session.rules.estimate) {
                const quint32 now = port().GetTickCount();
                setWindowTitle(QStringLiteral("次のﾒﾃﾞｨｱ交換予定は ")
                               + ExchangeTime(QDateTime::currentDateTime(), now - FStartTick)
                               + QStringLiteral(" です"));
                FStartTick = now;
            }
            target = AwaitChosenMedium();
            MediumPutIn(target);
            if (target && session.rules.makeRowFolder && FFolderIndex < RowCount())
                MakeRowFolder(*target, Row(FFolderIndex)->path());
            outcome = CopyOnto(source, !session.rules.retryOverwrites, target, row);
            repaint();
        } else if (answer == ModalDialog::ResultAbort) {
            FRunning = false;
            break;
        }
    }
    return outcome;
}

CopyOutcome TForm1::CopyEntry(const QByteArray& source, int index, int count, int row)
{
    CopySession& session = *m_session;
    SetStatus(QStringLiteral("(%1/%2) %3 ｺﾋﾟｰ中").arg(index + 1).arg(count).arg(DisplayPath(ExtractFileName(source))));
    const CopyOutcome outcome = CopySpanning(source, row);
    if (outcome != CopyOutcome::Copied) {
        if (IsSkipCause(outcome)) // a folder that cannot be read is named, not its files
            session.skipped.append({outcome == CopyOutcome::SourceFolderUnreadable ? ExtractFilePath(source) : source,
                                    SkipReasonOf(outcome)});
        session.history.fileDropped(row);
        // No longer part of the run's bytes.
        if (const std::optional<FindData> entry = port().FindFirstFile(source))
            session.progress.fileGivenUp(qint64(entry->size));
    }
    if (session.batch.due())
        CommitInBackground();
    PumpMessages();
    return outcome;
}

void TForm1::CopyTakenBack(int index, int count)
{
    CopySession& session = *m_session;
    while (FRunning && !session.takenBack.isEmpty()) {
        const CopySession::TakenBack file = session.takenBack.takeFirst();
        // It was on a medium once: when the user gives up, it is named as not written.
        if (CopyEntry(file.source, index, count, file.row) != CopyOutcome::Copied && !FRunning)
            session.skipped.append({file.source, SkipReason::NotWritten});
    }
}

void TForm1::FinishCopies()
{
    CopySession& session = *m_session;
    // Until everything is durable, or the user gives up.
    while (!CommitBatch() && FRunning)
        CopyTakenBack(0, 1);
    for (const CopySession::TakenBack& file : std::as_const(session.takenBack)) {
        session.skipped.append({file.source, SkipReason::NotWritten});
        session.history.fileDropped(file.row);
    }
    session.takenBack.clear();
}

void TForm1::CopyFiles(const QByteArrayList& files)
{
    CopySession& session = *m_session;
    const int row = session.history.openRow();
    const int count = static_cast<int>(files.size());
    for (int i = 0; FRunning && i < count; ++i) {
        CopyTakenBack(i, count);
        session.history.fileInFlight(row);
        CopyEntry(files[i], i, count, row);
    }
    // Its lines are written with the next flush that finds all its files durable.
    session.history.closeRow(row);
}
