// The media-spanning copier: a row's files onto the medium, the next medium when one is full.
#include "app/Forms.h"
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "support/History.h"

#include <QLabel>
#include <QProgressBar>

QByteArray TForm1::DestinationOf(const QByteArray& source, const RemovableDrive& target) const
{
    return JoinPath(target.mountPoint, source.mid(FFromFolder.size()));
}

CopyOutcome TForm1::CopyToTarget(const QByteArray& source, bool failIfExists,
                          const std::optional<RemovableDrive>& target, int index, int count)
{
    if (!target)
        return CopyOutcome::Failed;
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
    return port().CopyFile(source, DestinationOf(source, *target), failIfExists, target->fsDevice,
                           progress);
}

int TForm1::AskForNextMedium(const QString& text)
{
    if (const std::optional<RemovableDrive> target = ChosenDrive())
        port().FlushMedium(target->mountPoint); // a medium pulled now holds what was reported
    FDiskEject->Label1->setText(text);
    return FDiskEject->ShowModal();
}

CopyOutcome TForm1::CopySpanning(const QByteArray& source, int index, int count,
                                 const SpanRules& rules)
{
    std::optional<RemovableDrive> target = ChosenDrive();
    if (rules.createFolderFirst && target)
        ForceDirectories(target->mountPoint, rules.folder, target->fsDevice);
    CopyOutcome outcome = CopyToTarget(source, true, target, index, count);
    while (outcome == CopyOutcome::Failed) {
        ++FMediaNo;
        const int result = AskForNextMedium(rules.prompt.arg(FMediaNo));
        if (result == ModalDialog::ResultOK) {
            if (rules.estimate) {
                const quint32 now = port().GetTickCount();
                setWindowTitle(QStringLiteral("次のﾒﾃﾞｨｱ交換予定は ")
                               + ExchangeTime(QDateTime::currentDateTime(), now - FStartTick)
                               + QStringLiteral(" です"));
                FStartTick = now;
            }
            target = ResolveChosenDrive();
            if (target)
                ForceDirectories(target->mountPoint, rules.folder, target->fsDevice);
            outcome = CopyToTarget(source, !rules.retryOverwrites, target, index, count);
            repaint();
        } else if (result == ModalDialog::ResultAbort) {
            FRunning = false;
            break;
        }
    }
    return outcome;
}

void TForm1::CopyFiles(const QByteArrayList& files)
{
    // A new medium gets the row's folder; the retry there overwrites.
    const SpanRules rules{QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください"), Row(FFolderIndex)->path(),
                          false, true, true};
    const int count = static_cast<int>(files.size());
    QByteArrayList copied;
    for (int i = 0; FRunning && i < count; ++i) {
        const QByteArray& source = files[i];
        SetStatus(QStringLiteral("(%1/%2) %3 ｺﾋﾟｰ中").arg(i + 1).arg(count).arg(DisplayPath(ExtractFileName(source))));
        const CopyOutcome outcome = CopySpanning(source, i, count, rules);
        if (outcome == CopyOutcome::Copied)
            copied.append(source);
        else if (outcome == CopyOutcome::SourceUnreadable)
            m_unreadable.append(source);
        PumpMessages();
    }
    if (const std::optional<RemovableDrive> target = ChosenDrive())
        port().FlushMedium(target->mountPoint); // before the history lines name these files
    if (!FLogFile.isEmpty())
        WriteHistory(copied);
}
