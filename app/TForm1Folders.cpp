// Choosing the source folder, by dialog or by drop, and rebuilding the folder list.
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/CommaText.h"
#include "support/MaskFile.h"
#include "winglue/Logging.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace {
// How long one slice of new rows may hold the window's loop, in milliseconds.
constexpr qint64 kFillSliceMs = 5;
// Rows added between two looks at the clock.
constexpr qsizetype kRowsBetweenLooks = 128;
}

void TForm1::MFFromFolderClick()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Folder;
    request.title = QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ指定");
    request.directory = StartFolder(m_lastFromFolder);
    const QStringList chosen = prompts().FileDialog(this, request);
    if (chosen.isEmpty())
        return;
    UseSourceFolder(WithoutFinalSlash(QFile::encodeName(chosen.first())));
}

void TForm1::UseSourceFolder(const QByteArray& folder)
{
    const QByteArray root = WithFinalSlash(folder);
    // The mask file first: when it cannot be read, the label must still match the rows,
    // or a copy would join the new folder to the old folder's rows.
    if (const QByteArray maskFile = MaskFileIn(root); !maskFile.isEmpty())
        LoadMaskFile(maskFile);
    FFromFolder = SourceLabel(folder);
    // The folder chooser starts here, after a restart too.
    m_lastFromFolder = QFile::decodeName(FFromFolder);
    if (!m_settings.WriteLastFromFolder(m_lastFromFolder))
        qCWarning(lcBrindlemar) << "the source folder chosen last could not be stored in" << m_settings.userFile();
    LFromFolder->setText(DisplayPath(FFromFolder));
    LFromFolder->setAccessibleDescription(LFromFolder->text());
    RebuildFolderList(root);
}

void TForm1::RebuildFolderList(const QByteArray& root)
{
    SetBusy(true, BusyKind::Walk);
    const WalkPlan plan{root, FFromFolder, m_program.folderSort};
    m_jobs.Start<WalkResult>([plan](JobHost& host) { return WalkFolders(plan, host); },
                             [this](const WalkResult& walk) { guarded([&] { ShowWalk(walk); }); });
}

void TForm1::ShowWalk(const WalkResult& walk)
{
    if (walk.stopped) {
        SetBusy(false, BusyKind::Walk);
        return;
    }
    // The rows come sorted from the walk when the list sorts them. The list is laid out and
    // painted once they are all in, not after every slice.
    m_rowsSorted = CLBFolderList->isSortingEnabled();
    CLBFolderList->setSortingEnabled(false);
    CLBFolderList->setUpdatesEnabled(false);
    clearRows();
    m_walk = walk;
    m_rowsFilled = 0;
    QTimer::singleShot(0, this, [this] { guarded([this] { FillRows(); }); });
}

void TForm1::FillRows()
{
    QElapsedTimer slice;
    slice.start();
    const qsizetype rows = m_walk.rows.size();
    while (m_rowsFilled < rows) {
        auto* row = new FolderRow(m_walk.rows.at(m_rowsFilled));
        row->setCheckState(Qt::Checked);
        CLBFolderList->addItem(row);
        ++m_rowsFilled;
        if (m_rowsFilled % kRowsBetweenLooks == 0 && m_rowsFilled < rows && slice.elapsed() >= kFillSliceMs) {
            QTimer::singleShot(0, this, [this] { guarded([this] { FillRows(); }); });
            return;
        }
    }
    m_walk = {};
    CLBFolderList->setUpdatesEnabled(true);
    CLBFolderList->setSortingEnabled(m_rowsSorted); // turning it back on does not sort
    SetStatus(QString());
    CLBFolderList->setCurrentRow(-1);
    FSized = false;
    SetBusy(false, BusyKind::Walk);
}

void TForm1::LoadMaskFile(const QByteArray& path)
{
    const QByteArray text = LoadFileText(path);
    if (!text.isEmpty())
        FMaskList = ReadCommaText(text);
}

void TForm1::FileDropFileDrop(QObject*, int, const QByteArrayList& files, int, int)
{
    if (IsBusy())
        return;
    SetStatus(QString());
    const QByteArray folder = files.value(0);
    if (!IsFolder(folder)) {
        SetStatus(QStringLiteral("ﾄﾞﾛｯﾌﾟできるのはﾌｫﾙﾀﾞのみです"));
        return;
    }
    UseSourceFolder(folder);
}
