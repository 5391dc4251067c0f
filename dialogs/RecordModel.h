#pragma once
#include "engine/MediaRecordReader.h"

#include <QAbstractItemModel>
#include <QList>
#include <tuple>

// The runs of the record of the media as a tree: each run, its media, each medium's files.
// A run's row (with its source folder) and a medium's row (with its proof, and why a medium
// is not proven in its tooltip) tell them in the first column; a file's row has a column
// each for its medium's number, its path on the medium, its size, its last write and whether
// it was verified. Runs are appended as they are read. Unfiltered, every medium of a run
// shows, and its files are asked for (filesWanted) when its row is expanded, at most
// kShownFiles of them, with a row that tells how many more there are; filtered, only the
// media with a file found, and the files found.
class RecordModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { MediumColumn, PathColumn, SizeColumn, TimeColumn, VerifiedColumn, ColumnCount };
    static constexpr int kShownFiles = 100'000; // of one medium, or found by a filter

    explicit RecordModel(QObject* parent = nullptr);
    // Empties the tree; Filtered: whether the runs to come hold the files a filter found.
    void clear(bool filtered);
    // Appends Run, as read (filtered: with the files found).
    void appendRun(RecordedRun run);
    // The run of the row Run.
    const RecordedRun& runAt(int run) const { return m_runs[run].run; }
    // The medium of the row Medium of run Run.
    const RecordedMedium& mediumAt(int run, int medium) const;
    // Which run row, medium row of it and file row of that Index is (-1 where it is none).
    std::tuple<int, int, int> rowAt(const QModelIndex& index) const
    {
        const Place place = placeOf(index);
        return {place.run, place.medium, place.file};
    }
    // The files the medium row Medium of run Run holds now: read, or found by a filter.
    const QList<RecordedFile>& filesAt(int run, int medium) const { return m_runs[run].media[medium].files; }
    // How many medium rows run Run has.
    int mediumRows(int run) const { return int(m_runs[run].media.size()); }
    // The files of the medium Medium of run Run, as read once they were asked for.
    void setFiles(int run, int medium, QList<RecordedFile> files);
    // Lets go of the files of that medium (its row was collapsed); they are asked for again.
    void dropFiles(int run, int medium);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The files of the medium Medium (a row) of run Run are to be read.
    void filesWanted(int run, int medium);

private:
    // A medium's row: which medium of its run, and the files it shows.
    struct MediumRow {
        int medium = 0;
        QList<RecordedFile> files;
        bool asked = false;  // its files are being read
        bool loaded = false; // its files are in Files
    };
    struct Run {
        RecordedRun run; // its files moved to its media's rows
        QList<MediumRow> media;
    };
    // Where a row stands: a run (medium -1), a medium of a run (file -1), or a file.
    struct Place {
        int run = -1;
        int medium = -1;
        int file = -1;
    };
    Place placeOf(const QModelIndex& index) const;
    const RecordedMedium& mediumOf(const Run& run, const MediumRow& row) const { return run.run.media[row.medium]; }
    // The files the row does not show.
    qint64 unshown(const Run& run, const MediumRow& row) const;
    QString runText(const Run& run) const;
    static QString mediumText(const RecordedMedium& medium);
    // A finished medium's proof as its row tells it: 照合済み, 未照合 (why), or what failed;
    // and as its tooltip tells it.
    static QString proofText(const RecordedMedium& medium);
    static QString proofTip(const RecordedMedium& medium);
    QList<Run> m_runs;
    bool m_filtered = false;
};
