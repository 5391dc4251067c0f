// The media-spanning copier: a row's files onto the medium, the next medium when one is full.
#include "app/Forms.h"
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "support/CaseFold.h"
#include "support/History.h"

#include <QLabel>
#include <QProgressBar>

QByteArray TForm1::DestinationOf(const QByteArray& source, const RemovableDrive& target) const
{
    return JoinPath(target.mountPoint, source.mid(FFromFolder.size()));
}

CopyResult TForm1::CopyToTarget(const QByteArray& source, bool failIfExists,
                                const std::optional<RemovableDrive>& target, int index, int count)
{
    if (!target)
        return {};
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
    const QByteArray destination = DestinationOf(source, *target);
    // Never over a file this run made: on a medium that ignores letter case, "a.txt" and
    // "A.txt" are one file.
    const QPair<quint64, QByteArray> made(target->fsDevice, FoldCase(destination));
    auto mayOverwrite = [this, made](dev_t device) {
        return !m_madeThisRun.contains({device, made.second});
    };
    const CopyResult result = port().CopyFile(
        source, destination, CopyRequest{failIfExists, target->fsDevice, progress, mayOverwrite});
    if (result.outcome == CopyOutcome::Copied)
        m_madeThisRun.insert(made);
    return result;
}

int TForm1::AskForNextMedium(const QString& text)
{
    if (const std::optional<RemovableDrive> target = ChosenDrive())
        port().FlushMedium(target->mountPoint); // a medium pulled now holds what was reported
    FDiskEject->Label1->setText(text);
    NoteDrivesAtExchange();
    return FDiskEject->ShowModal();
}

CopyResult TForm1::CopySpanning(const QByteArray& source, int index, int count,
                                const SpanRules& rules)
{
    std::optional<RemovableDrive> target = ChosenDrive();
    if (rules.createFolderFirst && target)
        ForceDirectories(target->mountPoint, rules.folder, target->fsDevice);
    CopyResult result = CopyToTarget(source, true, target, index, count);
    while (result.outcome == CopyOutcome::Failed && FRunning) {
        if (target) // a medium that never came is not counted
            ++FMediaNo;
        const int answer = AskForNextMedium(rules.prompt.arg(FMediaNo));
        if (answer == ModalDialog::ResultOK) {
            if (rules.estimate) {
                const quint32 now = port().GetTickCount();
                setWindowTitle(QStringLiteral("次のﾒﾃﾞｨｱ交換予定は ")
                               + ExchangeTime(QDateTime::currentDateTime(), now - FStartTick)
                               + QStringLiteral(" です"));
                FStartTick = now;
            }
            target = AwaitChosenMedium();
            if (target)
                ForceDirectories(target->mountPoint, rules.folder, target->fsDevice);
            result = CopyToTarget(source, !rules.retryOverwrites, target, index, count);
            repaint();
        } else if (answer == ModalDialog::ResultAbort) {
            FRunning = false;
            break;
        }
    }
    return result;
}

CopyResult TForm1::CopyEntry(const QByteArray& source, int index, int count, const SpanRules& rules)
{
    SetStatus(QStringLiteral("(%1/%2) %3 ｺﾋﾟｰ中").arg(index + 1).arg(count).arg(DisplayPath(ExtractFileName(source))));
    const CopyResult result = CopySpanning(source, index, count, rules);
    if (result.outcome != CopyOutcome::Copied && result.outcome != CopyOutcome::Failed)
        m_skipped.append({source, result.outcome});
    PumpMessages();
    return result;
}

void TForm1::CopyFiles(const QByteArrayList& files)
{
    // A new medium gets the row's folder; the retry there overwrites.
    const SpanRules rules{QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください"), Row(FFolderIndex)->path(),
                          false, true, true};
    const int count = static_cast<int>(files.size());
    QList<CopiedFile> copied;
    for (int i = 0; FRunning && i < count; ++i) {
        const CopyResult result = CopyEntry(files[i], i, count, rules);
        // A file that changed while it was copied gets no line: the next differential
        // copy takes it again.
        if (result.outcome == CopyOutcome::Copied && !result.sourceChanged)
            copied.append({files[i], result.copied});
    }
    if (const std::optional<RemovableDrive> target = ChosenDrive())
        port().FlushMedium(target->mountPoint); // before the history lines name these files
    if (!FLogFile.isEmpty())
        WriteHistory(copied);
}
