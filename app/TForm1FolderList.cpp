// Folder list commands.
#include "app/TForm1.h"
#include "support/AppError.h"

#include <QListWidget>

namespace {
// Checking makes a grayed row checked; clearing leaves it grayed. Setting the state from
// here raises no click-check event.
void SetChecked(FolderRow* row, bool checked)
{
    if (checked && row->checkState() != Qt::Checked)
        row->setCheckState(Qt::Checked);
    else if (!checked && row->checkState() == Qt::Checked)
        row->setCheckState(Qt::Unchecked);
}

}

// The rows whose path begins with the selected row's path, byte for byte.
void TForm1::SetSubtreeChecked(bool checked)
{
    const QList<QListWidgetItem*> selected = CLBFolderList->selectedItems();
    if (selected.isEmpty())
        throw AppError(QStringLiteral("ﾌｫﾙﾀﾞが選択されていません"));
    const QByteArray folder = static_cast<FolderRow*>(selected.first())->path();
    for (int r = 0; r < RowCount(); ++r)
        if (Row(r)->path().startsWith(folder))
            SetChecked(Row(r), checked);
}

void TForm1::MECheckAllClick()
{
    for (int r = 0; r < RowCount(); ++r)
        SetChecked(Row(r), true);
    ShowSummary();
}

void TForm1::MEClearAllClick()
{
    for (int r = 0; r < RowCount(); ++r)
        SetChecked(Row(r), false);
    ShowSummary();
}

void TForm1::PMCheckAllSubFolderClick()
{
    SetSubtreeChecked(true);
    ShowSummary();
}

void TForm1::PMClearAllSubFolderClick()
{
    SetSubtreeChecked(false);
    ShowSummary();
}

void TForm1::MEFolserListDeleteClick()
{
    clearRows(); // each row frees its record
}

void TForm1::CLBFolderListClickCheck()
{
    ShowSummary();
}
