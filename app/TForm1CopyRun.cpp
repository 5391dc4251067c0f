// The copy run: every checked folder row onto the chosen medium, media spanned as needed.
#include "app/Prompts.h"
#include "app/TForm1.h"
#include "support/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kCaption = QStringLiteral("Brindlemar to Removable Media");

// Creates the history file empty (a new file, or an existing one truncated).
bool createEmpty(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    return fd >= 0 && ::close(fd) == 0;
}
}

FileDialogRequest TForm1::LogOpenDialog(FileDialogRequest::Mode mode) const
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = QStringLiteral("履歴ﾌｧｲﾙ指定");
    request.nameFilters = {QStringLiteral("履歴ﾌｧｲﾙ (*.log)"), QStringLiteral("全てのﾌｧｲﾙ (*.*)")};
    request.defaultSuffix = QStringLiteral("log");
    QString folder = FLogFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    request.directory = folder;
    return request;
}

void TForm1::FindRowFiles(const FolderRow& row, FileList& files)
{
    const QByteArray folder = JoinPath(FFromFolder, row.path());
    const QStringList masks = FMaskList; // the number of masks is taken once
    for (const QString& mask : masks)
        FindFiles(folder, mask, kFileSelection, files, [this](const QByteArray&) { PumpMessages(); });
}

void TForm1::BeginRun()
{
    m_skipped.clear();
    m_madeThisRun.clear();
    m_tally = RunTally(port().GetTickCount());
    ResolveChosenDrive(); // the medium may have been changed since the drive was chosen
}

void TForm1::EndRun()
{
    QStringList unreadable, refused;
    for (const auto& [path, outcome] : std::as_const(m_skipped))
        (outcome == CopyOutcome::SourceUnreadable ? unreadable : refused).append(DisplayPath(path));
    m_skipped.clear();
    QStringList report;
    if (!unreadable.isEmpty())
        report << QStringLiteral("次のﾌｧｲﾙは読めなかったのでｺﾋﾟｰしていません:") << unreadable;
    if (!refused.isEmpty())
        report << QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに作れない名前なのでｺﾋﾟｰしていません:") << refused;
    if (!report.isEmpty())
        prompts().Message(this, report.join(QLatin1Char('\n')));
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
    BeginRun();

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
