// The copy run: every checked folder row onto the chosen medium, media spanned as needed.
#include "app/CopySession.h"
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/AppError.h"
#include "support/FolderSizes.h"
#include "support/RegularFile.h"
#include "winglue/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <utility>

namespace {
const QString kCaption = QStringLiteral("Brindlemar to Removable Media");
}

FileDialogRequest TForm1::LogOpenDialog(FileDialogRequest::Mode mode) const
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = QStringLiteral("履歴ﾌｧｲﾙ指定");
    request.nameFilters = {QStringLiteral("履歴ﾌｧｲﾙ (*.log)"), QStringLiteral("全てのﾌｧｲﾙ (*.*)")};
    request.defaultSuffix = QStringLiteral("log");
    request.directory = WithoutFinalSlash(FLogFolder);
    return request;
}

void TForm1::FindRowFiles(const FolderRow& row, FileList& files)
{
    const QByteArray folder = JoinPath(FFromFolder, row.path());
    const QStringList masks = FMaskList; // the number of masks is taken once
    bool readable = true;
    for (const QString& mask : masks)
        readable = FindFiles(FFromFolder, row.path(), mask, kFileSelection, files,
                             [this](const QByteArray&) { PumpMessages(); })
            && readable;
    if (!readable)
        m_session->skipped.append({folder, SkipReason::FolderUnreadable});
}

qint64 TForm1::CheckedRowBytes()
{
    qint64 bytes = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const FolderRow* row = Row(r);
        if (row->checkState() != Qt::Checked)
            continue;
        // The size calculation's records, when they are current.
        bytes += FSized && row->item ? row->item->TotalBytes
                                     : FolderBytes(JoinPath(FFromFolder, row->path()), FMaskList,
                                                   [this](const QByteArray&) { PumpMessages(); });
    }
    return bytes;
}

void TForm1::EndRun()
{
    if (m_session) {
        const QString report = SkipReport(m_session->skipped);
        m_session.reset();
        if (!report.isEmpty())
            prompts().Message(this, report);
    }
    SetStatus(QString());
    setWindowTitle(kCaption);
    CopyProgress->hide();
    FRunning = false;
    SetBusy(false);
}

void TForm1::MExecuteCopyClick()
{
    FRunning = true;
    SetBusy(true);
    const auto end = qScopeGuard([this] { EndRun(); }); // also when an error ends the run
    FMediaNo = 1;
    FStartTick = port().GetTickCount();

    FLogFile.clear();
    if (!FLogFolder.isEmpty()) {
        FLogFile = prompts().FileDialog(this, LogOpenDialog(FileDialogRequest::AnyFile)).value(0);
        if (!FLogFile.isEmpty() && !CreateEmptyRegularFile(FLogFile))
            throw AppError(std::exchange(FLogFile, QString()) + QStringLiteral(" が使えません"));
    }
    // A new medium gets the row's folder; the retry there overwrites.
    BeginRun({QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください"), true, true, true});
    StartProgress(CheckedRowBytes());

    FileList files;
    for (FFolderIndex = 0; FRunning && FFolderIndex < RowCount(); ++FFolderIndex) {
        FolderRow* row = Row(FFolderIndex);
        if (row->checkState() != Qt::Checked)
            continue;
        ScrollToFolderIndex();
        row->setCheckState(Qt::PartiallyChecked);
        if (const std::optional<RemovableDrive> target = ChosenDrive())
            MakeRowFolder(*target, row->path());
        SetStatus(row->text() + QStringLiteral(" ﾌｧｲﾙ検索中"));
        UpdateNow();
        FindRowFiles(*row, files);
        CopyFiles(files.paths());
        files.clear();
        if (FRunning)
            row->setCheckState(Qt::Unchecked);
    }
    FinishCopies();

    if (FRunning)
        NotifyRunEnd(false);
    else if (!FLogFile.isEmpty() && !QFile::remove(FLogFile))
        qCWarning(lcBrindlemar) << "the history file of the aborted run" << FLogFile << "could not be removed";
}
