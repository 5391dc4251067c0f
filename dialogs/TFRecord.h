#pragma once
#include "dialogs/ModalDialog.h"
#include "engine/JobThread.h"
#include "engine/RecordSearch.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class RecordModel;

// The record of the media: the runs of the records in a folder (newest first), their media
// and the files on each, and a field that keeps only the files whose path holds its text (any
// letter case), so that the medium holding a file is found by part of its name. The records
// are read off the window's thread, the newest first, and each run shows as it is read; a
// medium's files are read when its row is expanded. It hands back what the user chose to
// restore, if anything: a run, one of its media, or the files the filter shows of it.
struct RecordRestore {
    QString recordFile;
    std::optional<int> medium;             // that medium of the run alone
    std::optional<QSet<QByteArray>> only;  // those files alone (below the media's roots)
};

class TFRecord : public ModalDialog {
    Q_OBJECT
public:
    TFRecord(QWidget* parent, Prompts& prompts);

    // Shows the records in Folder; the filter is emptied. An empty folder shows nothing and
    // lets go of what was read.
    void setFolder(const QString& folder);

    QLabel* Label1;
    QLineEdit* EFilter;
    QLabel* Label2; // names the tree
    QTreeView* TVRecord;
    QLabel* LState;
    QPushButton* BRestore;
    QPushButton* BClose;
    // What "復元" chose, once the dialog has closed by it; none when it closed otherwise.
    const std::optional<RecordRestore>& restoreChosen() const { return m_restore; }

protected:
    void FormShow() override;

private:
    void EFilterChange();
    void BCloseClick();
    void BRestoreClick();
    // Reads the runs anew, with the filter's text: what was read before goes.
    void Search();
    void ShowRun(FoundRun found);
    // The rows of runs and media span the columns; with a filter every kept file shows.
    void RowsShown(const QModelIndex& parent, int first, int last);
    void FilesWanted(int run, int medium);
    // Reads the files of the next medium asked for, when none is being read.
    void ReadNextFiles();

    RecordModel* m_model;
    std::optional<RecordRestore> m_restore;
    QString m_folder;
    int m_search = 0;        // the search whose runs are shown; posts of older ones are dropped
    bool m_cut = false;      // the search found more than is shown
    JobThread m_runs;        // reads the runs (and searches them)
    JobThread m_files;       // reads the files of an expanded medium
    bool m_readingFiles = false;
    QList<QPair<int, int>> m_filesWanted; // run, medium
};
