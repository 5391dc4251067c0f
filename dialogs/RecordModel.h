#pragma once
#include "engine/MediaRecordReader.h"

#include <QAbstractItemModel>
#include <QList>

// The runs of the record of the media as a tree: each run, its media, each medium's files.
// A run's row and a medium's row tell them in the first column; a file's row has a column
// each for its medium's number, its path on the medium, its size, its last write and whether
// it was verified. The filter role holds a file's path as shown, and nothing for the rows
// above the files.
class RecordModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { MediumColumn, PathColumn, SizeColumn, TimeColumn, VerifiedColumn, ColumnCount };
    static constexpr int FilterRole = Qt::UserRole;

    explicit RecordModel(QObject* parent = nullptr);
    // The runs to show, in their order.
    void setRuns(const QList<RecordedRun>& runs);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Medium {
        RecordedMedium medium;
        QList<int> files; // indexes into the run's files
    };
    struct Run {
        RecordedRun run;
        QList<Medium> media;
    };
    // Where a row stands: a run (medium -1), a medium of a run (file -1), or a file.
    struct Place {
        int run = -1;
        int medium = -1;
        int file = -1;
    };
    Place placeOf(const QModelIndex& index) const;
    QString runText(const Run& run) const;
    static QString mediumText(const RecordedMedium& medium);
    QList<Run> m_runs;
};
