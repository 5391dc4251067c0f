/*
 * Shows past copy runs as a tree of runs, media and files, and narrows it as the user types part
 * of a path. Rows pass from RecordModel through a filtering proxy to the view, so row numbers and
 * indexes used with the view are the proxy's. After new runs or a new filter text, ShowRows must
 * run again, because spans and open branches belong to the rows that were there before.
 */
#include "dialogs/TFRecord.h"
#include "dialogs/RecordModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

TFRecord::TFRecord(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("ｺﾋﾟｰ記録"))
{
    setObjectName(QStringLiteral("FRecord"));

    Label1 = Named(new QLabel(QStringLiteral("ﾌｧｲﾙ名で検索(&F):"), this), "Label1");
    EFilter = Named(new QLineEdit(this), "EFilter");
    Label1->setBuddy(EFilter);
    Label1->setAccessibleName(QStringLiteral("ﾌｧｲﾙ名で検索"));
    EFilter->setAccessibleName(Label1->accessibleName());
    EFilter->setAccessibleDescription(QStringLiteral("名前の一部を含むﾌｧｲﾙと、それがあるﾒﾃﾞｨｱだけを表示します"));

    // Model and proxy are children of the dialog, so they live as long as it does.
    m_model = new RecordModel(this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setRecursiveFilteringEnabled(true); // a run or medium shows while a file of it does
    m_filter->setFilterRole(RecordModel::FilterRole);
    m_filter->setFilterKeyColumn(RecordModel::PathColumn);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    TVRecord = Named(new QTreeView(this), "TVRecord");
    TVRecord->setModel(m_filter);
    TVRecord->setUniformRowHeights(true);
    TVRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVRecord->setAllColumnsShowFocus(true);
    // The path takes the room the others leave; a file's medium number stands below its
    // medium's row, two levels in.
    QHeaderView* header = TVRecord->header();
    header->setStretchLastSection(false);
    // Modes of single columns can be set only once the view has its model, since the header has no
    // sections before that.
    header->setSectionResizeMode(RecordModel::PathColumn, QHeaderView::Stretch);
    for (int column : {RecordModel::SizeColumn, RecordModel::TimeColumn, RecordModel::VerifiedColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Two indents plus the text: with an indentation of 20 and a text 50 wide, 2 * 20 + 50 = 90
    // pixels.
    header->resizeSection(RecordModel::MediumColumn,
                          2 * TVRecord->indentation() + fontMetrics().horizontalAdvance(QStringLiteral("ﾒﾃﾞｨｱ ")));
    TVRecord->setAccessibleName(QStringLiteral("ｺﾋﾟｰ記録"));
    TVRecord->setAccessibleDescription(QStringLiteral("ｺﾋﾟｰの回ごとのﾒﾃﾞｨｱと、各ﾒﾃﾞｨｱのﾌｧｲﾙ"));

    BClose = Named(new QPushButton(QStringLiteral("閉じる"), this), "BClose");
    BClose->setAutoDefault(false);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(Label1);
    filterRow->addWidget(EFilter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BClose);
    auto* column = new QVBoxLayout(this);
    column->addLayout(filterRow);
    column->addWidget(TVRecord, 1);
    column->addLayout(buttons);
    resize(520, 300); // within the main window, centred on it; larger as the user drags it

    connect(EFilter, &QLineEdit::textChanged, this, guarded(&TFRecord::EFilterChange));
    connect(BClose, &QPushButton::clicked, this, guarded(&TFRecord::BCloseClick));
}

// Clearing a filled field already runs EFilterChange, but on the old runs, and clearing an empty
// one signals nothing. So ShowRows is called here in either case, after the model has the new
// runs.
void TFRecord::setRuns(const QList<RecordedRun>& runs)
{
    EFilter->clear();
    m_model->setRuns(runs);
    ShowRows();
}

void TFRecord::FormShow()
{
    EFilter->setFocus();
}

void TFRecord::EFilterChange()
{
    // The text is matched literally, so "." or "*" stands for itself; an empty text lets all rows
    // through.
    m_filter->setFilterFixedString(EFilter->text());
    ShowRows();
}

void TFRecord::ShowRows()
{
    const bool filtered = !EFilter->text().isEmpty();
    for (int r = 0; r < m_filter->rowCount(); ++r) {
        const QModelIndex run = m_filter->index(r, 0);
        TVRecord->setFirstColumnSpanned(r, QModelIndex(), true);
        for (int m = 0; m < m_filter->rowCount(run); ++m)
            TVRecord->setFirstColumnSpanned(m, run, true);
    }
    // Unfiltered, each run shows its media; filtered, every file that is kept.
    if (filtered) {
        TVRecord->expandAll();
    } else {
        // Closes media that a filter had opened; depth 0 then opens the runs alone, leaving the
        // files folded away.
        TVRecord->collapseAll();
        TVRecord->expandToDepth(0);
    }
}

void TFRecord::BCloseClick()
{
    done(ResultOK);
}
