#pragma once
#include "dialogs/ModalDialog.h"
#include "engine/MediaRecordReader.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;
class RecordModel;

// The record of the media: the runs handed in by setRuns (newest first), their media and
// the files on each, and a field that keeps only the files whose path holds its text (any
// letter case), so that the medium holding a file is found by part of its name. It hands
// back nothing.
class TFRecord : public ModalDialog {
    Q_OBJECT
public:
    TFRecord(QWidget* parent, Prompts& prompts);

    // The runs to show; the filter is emptied.
    void setRuns(const QList<RecordedRun>& runs);

    QLabel* Label1;
    QLineEdit* EFilter;
    QTreeView* TVRecord;
    QPushButton* BClose;

protected:
    void FormShow() override;

private:
    void EFilterChange();
    void BCloseClick();
    // The rows of runs and media span the columns; with a filter every kept file shows.
    void ShowRows();

    RecordModel* m_model;
    QSortFilterProxyModel* m_filter;
};
