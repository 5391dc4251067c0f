// Choosing the source folder, by dialog or by drop, and rebuilding the folder list.
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/CommaText.h"
#include "support/MaskFile.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>

namespace {
// The label's text for a folder given without its final "/": a mount point is a drive
// root and keeps its final "/".
QByteArray sourceLabel(const QByteArray& folder)
{
    return IsMountPoint(folder) && !folder.endsWith('/') ? folder + '/' : folder;
}
}

QString FolderSearchText(const QByteArray& folder)
{
    return DisplayPath(sourceLabel(WithoutFinalSlash(folder))) + QStringLiteral("  検索中");
}

void TForm1::ShowFolderSearch(const QByteArray& folder)
{
    // The walk may visit tens of thousands of folders.
    if (!m_throttle.due(RepaintThrottle::StatusLine))
        return;
    SetStatus(FolderSearchText(folder));
    StatusText->repaint();
}

void TForm1::MFFromFolderClick()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Folder;
    request.title = QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ指定");
    request.directory = StartFolder(QFile::decodeName(FFromFolder)); // the source folder shown now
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
    FFromFolder = sourceLabel(folder);
    LFromFolder->setText(DisplayPath(FFromFolder));
    LFromFolder->setAccessibleDescription(LFromFolder->text());
    RebuildFolderList(root);
}

void TForm1::RebuildFolderList(const QByteArray& root)
{
    QByteArrayList walk;
    m_throttle.reset(RepaintThrottle::StatusLine); // the walk's first folder is always shown
    CollectFolders(root, walk, [this](const QByteArray& folder) { ShowFolderSearch(folder); });
    MakeRelative(walk);

    // Sorted once, after all rows are in; turning sorting back on does not sort.
    const bool sorted = m_program.folderSort;
    CLBFolderList->setSortingEnabled(false);
    clearRows();
    SetStatus(QString());
    for (const QByteArray& path : std::as_const(walk)) {
        auto* row = new FolderRow(path);
        row->setCheckState(Qt::Checked);
        CLBFolderList->addItem(row);
    }
    if (sorted) {
        CLBFolderList->sortItems();
        CLBFolderList->setSortingEnabled(true);
    }
    CLBFolderList->setCurrentRow(-1);
    FSized = false;
}

void TForm1::MakeRelative(QByteArrayList& list) const
{
    const qsizetype n = FFromFolder.size();
    for (QByteArray& entry : list)
        entry.remove(0, n);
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
