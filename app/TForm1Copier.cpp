// The media-spanning copier: files onto the medium in batches made durable together, the
// next medium when one is full.
#include "app/BackgroundCall.h"
#include "app/CopySession.h"
#include "app/Forms.h"
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "support/CaseFold.h"
#include "support/CopyFailure.h"
#include "support/History.h"

#include <QLabel>
#include <QProgressBar>
#include <cerrno>

namespace {
// Outcomes after which the copier asks for the next medium and tries the file again.
bool asksForNextMedium(CopyOutcome outcome)
{
    return outcome == CopyOutcome::Exists || outcome == CopyOutcome::ReadOnly
        || outcome == CopyOutcome::NoMedium || outcome == CopyOutcome::CreateFailed
        || outcome == CopyOutcome::WriteFailed;
}

bool isSkipCause(CopyOutcome outcome)
{
    return outcome == CopyOutcome::SourceUnreadable || outcome == CopyOutcome::SourceChanged
        || outcome == CopyOutcome::NameRefused || outcome == CopyOutcome::TooLarge;
}
}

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

void TForm1::MediumPutIn(const std::optional<RemovableDrive>& target)
{
    m_session->fresh = target && IsEmptyMedium(target->mountPoint);
    m_session->mediumFailed = false;
}

CopyOutcome TForm1::CopyOnto(const QByteArray& source, bool failIfExists,
                             const std::optional<RemovableDrive>& target, int index, int count, int row)
{
    if (!target)
        return CopyOutcome::NoMedium;
    CopySession& session = *m_session;
    const MediumPath destination = DestinationOf(source, *target);
    // On a medium that ignores letter case a pending "A.txt" is "a.txt": it must have its
    // name before this one is tested against the names there.
    if (session.batch.holdsName(destination))
        CommitBatch();
    session.batch.open(*target);

    auto progress = [this, index, count](qint64 done, qint64 total) {
        // A progress bar repaints itself at once on every change: only a few a second.
        if (!m_progressClock.isValid() || m_progressClock.elapsed() >= 50) {
            m_progressClock.start();
            const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
            CopyProgress->setValue(index * 1000 + permille);
        }
        PumpMessages();
    };
    if (CopyProgress->maximum() != count * 1000)
        CopyProgress->setRange(0, count * 1000);
    CopyProgress->show();

    CopyRequest request;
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

    if (result.outcome == CopyOutcome::Copied) {
        session.batch.add({source, destination, result, !failIfExists, row});
        session.fresh = false;
        return CopyOutcome::Copied;
    }
    // A medium that failed to write (I/O error) is not refusing the file: it is worn out.
    if ((result.outcome == CopyOutcome::CreateFailed || result.outcome == CopyOutcome::WriteFailed)
        && result.error != EIO) {
        const FailedCopy failure{result.outcome, result.copied.size, port().DiskFree(target->mountPoint),
                                 port().DiskCapacity(target->mountPoint), session.fresh};
        if (const CopyOutcome skip = SkipCause(failure); skip != CopyOutcome::Copied)
            return skip;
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
            session.mediumFailed = session.mediumFailed || failure != CopyOutcome::Exists;
        }
    }
    if (session.history.hasReady() && !FLogFile.isEmpty())
        WriteHistory(session.history.takeReady());
    return outcome.failed.isEmpty();
}

void TForm1::CommitInBackground()
{
    TakeCommitted(); // one batch in flight at a time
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
    FDiskEject->Label1->setText(text);
    NoteDrivesAtExchange();
    return FDiskEject->ShowModal();
}

CopyOutcome TForm1::CopySpanning(const QByteArray& source, int index, int count, int row)
{
    CopySession& session = *m_session;
    std::optional<RemovableDrive> target = ChosenDrive();
    CopyOutcome outcome = session.mediumFailed ? CopyOutcome::WriteFailed
                                               : CopyOnto(source, true, target, index, count, row);
    while (asksForNextMedium(outcome) && FRunning) {
        CommitBatch(); // a medium pulled at the prompt holds what was reported on it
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
                ForceDirectories(target->mountPoint, Row(FFolderIndex)->path(), target->fsDevice);
            outcome = CopyOnto(source, !session.rules.retryOverwrites, target, index, count, row);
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
    const CopyOutcome outcome = CopySpanning(source, index, count, row);
    if (outcome != CopyOutcome::Copied) {
        if (isSkipCause(outcome))
            session.skipped.append({source, SkipReasonOf(outcome)});
        session.history.fileDropped(row);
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
