/*
 * Shows the runs, media and files of a folder's copy records as a filtered tree and notes what the
 * user wants restored. A new folder or filter text starts Search, whose worker thread reads the
 * records and posts each run to ShowRun, which appends it to the model; RowsShown then expands the
 * new rows. Without a filter, expanding a medium makes the model ask for its files, and those
 * requests are queued and read one at a time on a second thread. Results carry the number of the
 * search they belong to and are dropped once a newer search has begun.
 */
#include "dialogs/TFRecord.h"
#include "dialogs/RecordModel.h"
#include "support/stru3.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

TFRecord::TFRecord(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("ｺﾋﾟｰ記録"))
{
    setObjectName(QStringLiteral("FRecord"));

    Label1 = Named(new QLabel(QStringLiteral("ﾊﾟｽで検索(&F):"), this), "Label1");
    EFilter = Named(new QLineEdit(this), "EFilter");
    EFilter->setPlaceholderText(QStringLiteral("ﾌｫﾙﾀﾞ名やﾌｧｲﾙ名の一部"));
    Label1->setBuddy(EFilter);
    Label1->setAccessibleName(QStringLiteral("ﾊﾟｽで検索"));
    EFilter->setAccessibleName(Label1->accessibleName());
    EFilter->setAccessibleDescription(
        QStringLiteral("ﾒﾃﾞｨｱ上のﾊﾟｽ (ﾌｫﾙﾀﾞ名とﾌｧｲﾙ名) に入力した文字を含むﾌｧｲﾙと、それがあるﾒﾃﾞｨｱだけを表示します"));

    m_model = new RecordModel(this);
    TVRecord = Named(new QTreeView(this), "TVRecord");
    TVRecord->setModel(m_model);
    // Lets the view skip measuring each row, which counts with thousands of files; it holds only
    // while all rows have the same height.
    TVRecord->setUniformRowHeights(true);
    TVRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVRecord->setAllColumnsShowFocus(true);
    // The path takes the room the others leave; a file's medium number stands below its
    // medium's row, two levels in.
    QHeaderView* header = TVRecord->header();
    // A stretched last section overrides its own resize mode and would compete with the path
    // column for the room.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(RecordModel::PathColumn, QHeaderView::Stretch);
    for (int column : {RecordModel::SizeColumn, RecordModel::TimeColumn, RecordModel::VerifiedColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // With an indentation of 20 pixels and a text 50 pixels wide, the column gets 2 * 20 + 50 =
    // 90.
    header->resizeSection(RecordModel::MediumColumn,
                          2 * TVRecord->indentation() + fontMetrics().horizontalAdvance(QStringLiteral("ﾒﾃﾞｨｱ ")));
    TVRecord->setAccessibleName(QStringLiteral("ｺﾋﾟｰ記録"));
    Label2 = Named(new QLabel(QStringLiteral("記録(&R):"), this), "Label2");
    Label2->setBuddy(TVRecord);
    Label2->setAccessibleName(TVRecord->accessibleName());
    TVRecord->setAccessibleDescription(QStringLiteral("ｺﾋﾟｰの回ごとのﾒﾃﾞｨｱと、各ﾒﾃﾞｨｱのﾌｧｲﾙ"));

    LState = Named(new QLabel(this), "LState");
    BRestore = Named(new QPushButton(QStringLiteral("復元(&E)..."), this), "BRestore");
    // Push buttons in a dialog are auto-default, so Enter typed in the filter field could
    // otherwise press one of them.
    BRestore->setAutoDefault(false);
    BClose = Named(new QPushButton(QStringLiteral("閉じる(&C)"), this), "BClose");
    BClose->setAutoDefault(false);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(Label1);
    filterRow->addWidget(EFilter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LState, 1);
    buttons->addWidget(BRestore);
    buttons->addWidget(BClose);
    auto* column = new QVBoxLayout(this);
    column->addLayout(filterRow);
    column->addWidget(Label2);
    column->addWidget(TVRecord, 1);
    column->addLayout(buttons);
    resize(520, 300); // within the main window, centred on it; larger as the user drags it

    connect(EFilter, &QLineEdit::textChanged, this, guarded(&TFRecord::EFilterChange));
    connect(BClose, &QPushButton::clicked, this, guarded(&TFRecord::BCloseClick));
    connect(BRestore, &QPushButton::clicked, this, guarded(&TFRecord::BRestoreClick));
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TFRecord::RowsShown);
    connect(m_model, &RecordModel::filesWanted, this, &TFRecord::FilesWanted);
    // A collapsed medium lets go of its files.
    connect(TVRecord, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // Only a medium's row has a parent that itself has none: a collapsed run fails the first
        // test.
        if (index.parent().isValid() && !index.parent().parent().isValid())
            m_model->dropFiles(index.parent().row(), index.row());
    });
    NameByCaptions();
}

void TFRecord::setFolder(const QString& folder)
{
    m_folder = folder;
    // Clearing a filled field would emit textChanged and start a search of its own; clearing an
    // empty one emits nothing. With the signal blocked, the explicit Search below runs exactly
    // once in both cases.
    const QSignalBlocker quiet(EFilter);
    EFilter->clear();
    Search();
}

void TFRecord::FormShow()
{
    // The dialog object can be shown again, so a choice from an earlier showing must not be
    // reported for this one.
    m_restore.reset();
    EFilter->setFocus();
}

void TFRecord::EFilterChange()
{
    Search();
}

void TFRecord::Search()
{
    // The number goes up before anything else, so a result already posted by the previous search
    // fails its comparison even if it arrives after the model was cleared.
    ++m_search;
    m_runs.Stop();
    m_files.Stop();
    // These pairs are row numbers in the tree about to be cleared and would point at other media
    // in the new one.
    m_filesWanted.clear();
    m_cut = false;
    const QString text = EFilter->text();
    m_model->clear(!text.isEmpty());
    if (m_folder.isEmpty()) {
        LState->clear();
        return;
    }
    LState->setText(QStringLiteral("読み込み中…"));
    // The lambdas keep this copy while m_search moves on: a post made by search 4 is ignored once
    // m_search is 5.
    const int search = m_search;
    m_runs.Start(
        [this, search, folder = m_folder, text] {
            SearchMediaRecords(folder, text, RecordModel::kShownFiles, [&](FoundRun found) {
                m_runs.Post([this, search, found = std::move(found)]() mutable {
                    if (search == m_search)
                        ShowRun(std::move(found));
                });
            }, [this] { return m_runs.Wanted(); });
        },
        [this, search] {
            // A replaced search must not wipe the loading text of its successor. m_cut is read
            // here, at the end, because ShowRun gathers it run by run.
            if (search == m_search)
                LState->setText(m_cut ? QStringLiteral("見つかったﾌｧｲﾙが多いため、最初の %1 ﾌｧｲﾙだけを表示しています")
                                            .arg(GroupDigits(QString::number(RecordModel::kShownFiles)))
                                      : QString());
        });
}

void TFRecord::ShowRun(FoundRun found)
{
    // Noted before the early return, so that a run whose matches all lie beyond the limit still
    // makes the state line say that the list was cut.
    m_cut = m_cut || found.cut;
    if (!EFilter->text().isEmpty() && found.run.files.isEmpty())
        return; // found only beyond what is kept
    m_model->appendRun(std::move(found.run));
}

void TFRecord::RowsShown(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return; // a medium's files
    // Unfiltered, each run shows its media; filtered, every file that is kept.
    const bool filtered = !EFilter->text().isEmpty();
    // A run's media rows are read here as soon as the run is inserted, so the model must have them
    // in place by then. For a filtered run with two media, media 0 and 1 are spanned and expanded,
    // then the run itself.
    for (int r = first; r <= last; ++r) {
        const QModelIndex run = m_model->index(r, 0);
        TVRecord->setFirstColumnSpanned(r, QModelIndex(), true);
        for (int m = 0; m < m_model->rowCount(run); ++m) {
            TVRecord->setFirstColumnSpanned(m, run, true);
            if (filtered)
                TVRecord->expand(m_model->index(m, 0, run));
        }
        TVRecord->expand(run);
    }
}

void TFRecord::FilesWanted(int run, int medium)
{
    m_filesWanted.append({run, medium});
    ReadNextFiles();
}

void TFRecord::ReadNextFiles()
{
    if (m_readingFiles || m_filesWanted.isEmpty())
        return;
    // Taken off the queue before the read starts, so the finish step goes on with the request
    // after it.
    const auto [run, medium] = m_filesWanted.takeFirst();
    m_readingFiles = true;
    const int search = m_search;
    // The run and the medium are captured as copies made on the window's thread; the worker never
    // touches the model.
    m_files.Start(
        [this, search, run, medium, recorded = m_model->runAt(run), wanted = m_model->mediumAt(run, medium)] {
            QList<RecordedFile> files;
            const int shown = RecordModel::kShownFiles;
            // The scan ends once the limit is reached or the job is no longer wanted. The size
            // test in the line callback holds the limit even if further lines come before the scan
            // asks again.
            ScanRecordedFiles(recorded, wanted, [&](const RecordFileLine& line) {
                if (files.size() < shown)
                    files.append(line.file());
            }, [&] { return m_files.Wanted() && files.size() < shown; });
            m_files.Post([this, search, run, medium, files = std::move(files)]() mutable {
                if (search == m_search)
                    m_model->setFiles(run, medium, std::move(files));
            });
        },
        [this] {
            // Cleared first, since ReadNextFiles returns at once while it is set and the queue
            // would stand still.
            m_readingFiles = false;
            ReadNextFiles();
        });
}

void TFRecord::BCloseClick()
{
    // The result is the same as after a restore; the caller tells the two apart by
    // restoreChosen().
    done(ResultOK);
}

void TFRecord::BRestoreClick()
{
    // A negative run means that no row is selected, a negative medium that the row is a run's own.
    const auto [run, medium, file] = m_model->rowAt(TVRecord->currentIndex());
    if (run < 0) {
        prompts().Message(this, QStringLiteral("復元する回かﾒﾃﾞｨｱを選んでください"));
        return;
    }
    // Both optionals start empty, which stands for the whole run. The medium is stored by its
    // recorded number, not by its row in the tree.
    RecordRestore chosen{m_model->runAt(run).file, std::nullopt, std::nullopt};
    if (medium >= 0)
        chosen.medium = m_model->mediumAt(run, medium).number;
    if (!EFilter->text().isEmpty()) {
        // The files the filter shows, of that run (or that medium).
        QSet<QByteArray> only;
        // With medium 1 chosen only m == 1 passes; with a run's row, medium is negative and every
        // m does. A leading slash is cut, so "/a/b.txt" becomes "a/b.txt", relative to the
        // medium's root.
        for (int m = 0; m < m_model->mediumRows(run); ++m)
            if (medium < 0 || m == medium)
                for (const RecordedFile& f : m_model->filesAt(run, m))
                    only.insert(f.path.startsWith('/') ? f.path.mid(1) : f.path);
        chosen.only = only;
    }
    m_restore = chosen;
    done(ResultOK);
}
