// The copy run: every checked folder row onto the chosen medium, media spanned as needed.
#include "app/CopySession.h"
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/AppError.h"
#include "support/FolderSizes.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kCaption = QStringLiteral("Brindlemar to Removable Media");

// Creates the history file empty (a new file, or an existing one truncated). Anything but
// a regular file is refused: opening a FIFO for writing would wait for a reader.
bool createEmpty(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    struct stat st;
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return fd >= 0 && ::close(fd) == 0 && regular;
}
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
        readable = FindFiles(folder, mask, kFileSelection, files, [this](const QByteArray&) { PumpMessages(); })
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
    FMediaNo = 1;
    FStartTick = port().GetTickCount();

    FLogFile.clear();
    if (!FLogFolder.isEmpty()) {
        FLogFile = prompts().FileDialog(this, LogOpenDialog(FileDialogRequest::AnyFile)).value(0);
        if (!FLogFile.isEmpty() && !createEmpty(FLogFile)) {
            const QString file = FLogFile;
            FLogFile.clear();
            EndRun();
            throw AppError(file + QStringLiteral(" が使えません"));
        }
    }
    // A new medium gets the row's folder; the retry there overwrites.
    BeginRun({QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください"), true, true, true});
    StartProgress(CheckedRowBytes());

    try {
        FileList files;
        for (FFolderIndex = 0; FRunning && FFolderIndex < RowCount(); ++FFolderIndex) {
            FolderRow* row = Row(FFolderIndex);
            if (row->checkState() != Qt::Checked)
                continue;
            ScrollToFolderIndex();
            row->setCheckState(Qt::PartiallyChecked);
            if (const std::optional<RemovableDrive> target = ChosenDrive())
                ForceDirectories(target->mountPoint, row->path(), target->fsDevice);
            SetStatus(row->text() + QStringLiteral(" ﾌｧｲﾙ検索中"));
            UpdateNow();
            FindRowFiles(*row, files);
            CopyFiles(files.paths());
            files.clear();
            if (FRunning)
                row->setCheckState(Qt::Unchecked);
        }
        FinishCopies();
    } catch (...) {
        EndRun();
        throw;
    }

    if (FRunning)
        NotifyRunEnd(false);
    else if (!FLogFile.isEmpty())
        QFile::remove(FLogFile);
    EndRun();
}
