/*
 * Turns the recorded runs into a three-level tree for Qt's item views. setRuns sorts a run's files
 * under its media once; after that the model only reads. An index carries no pointer, just its row
 * and a packed id of its parent, which index() and parent() write and placeOf() reads back.
 * rowCount() and data() go through placeOf() to find the run, medium or file a row stands for, so
 * the packing and unpacking must change together.
 */
#include "dialogs/RecordModel.h"
#include "support/FileDir.h"
#include "support/RunSummary.h"
#include "support/stru3.h"

#include <QStringList>
#include <algorithm>

namespace {
// An index's internal id names its parent: 0 for a run's row; the run (counted from 1) in
// the high half for a medium's row; that and the medium (counted from 1) for a file's row.
constexpr int kHalf = 32;

// Counting from 1 keeps id 0 free for the runs' rows. The third run's media get idOf(2, -1) =
// 0x300000000, the files of its second medium idOf(2, 1) = 0x300000002. The shift needs a quintptr
// of 64 bits.
quintptr idOf(int run, int medium)
{
    return quintptr(run + 1) << kHalf | quintptr(medium + 1);
}
}

RecordModel::RecordModel(QObject* parent) : QAbstractItemModel(parent)
{
}

// The reset makes views drop their indexes, whose ids would otherwise point into the old runs.
void RecordModel::setRuns(const QList<RecordedRun>& runs)
{
    beginResetModel();
    m_runs.clear();
    for (const RecordedRun& recorded : runs) {
        Run run{recorded, {}};
        for (const RecordedMedium& medium : recorded.media)
            run.media.append({medium, {}});
        for (int i = 0; i < recorded.files.size(); ++i) {
            // A file belongs to the last medium of its number; one the record names no
            // medium line for gets a row of its own.
            const int number = recorded.files[i].medium;
            // Searched from the end, so with media numbered 1, 2, 2 a file of medium 2 goes to the
            // third row.
            auto medium = std::find_if(run.media.rbegin(), run.media.rend(),
                                       [&](const Medium& m) { return m.medium.number == number; });
            if (medium == run.media.rend()) {
                RecordedMedium unnamed;
                unnamed.number = number;
                run.media.append({unnamed, {}});
                // The append may move the list's storage, so the iterator is taken anew; rbegin()
                // is the row just added.
                medium = run.media.rbegin();
            }
            // Keeps the file's position, not a copy; it stays valid because the run's files are
            // not changed after this.
            medium->files.append(i);
        }
        m_runs.append(run);
    }
    endResetModel();
}

// Undoes idOf: id 0x300000002 at row 4 gives run 2, medium 1, file 4. With the low half 0 the row
// itself is the medium's. The index must be a valid one of this model.
RecordModel::Place RecordModel::placeOf(const QModelIndex& index) const
{
    const quintptr id = index.internalId();
    if (id == 0)
        return {index.row(), -1, -1};
    const int run = int(id >> kHalf) - 1;
    const int medium = int(id & 0xFFFFFFFFu) - 1;
    if (medium < 0)
        return {run, index.row(), -1};
    return {run, medium, index.row()};
}

QModelIndex RecordModel::index(int row, int column, const QModelIndex& parent) const
{
    // A file's row, or a column other than the first, has no rows below it, so past this test the
    // parent is a run or a medium.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    const Place above = placeOf(parent);
    return createIndex(row, column, above.medium < 0 ? idOf(above.run, -1) : idOf(above.run, above.medium));
}

// A file's parent is its medium's row, whose own id names the run; a medium's parent is a run's
// row with id 0. Both lie in column 0, the only one with children.
QModelIndex RecordModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const Place place = placeOf(child);
    if (place.file < 0)
        return createIndex(place.run, 0, quintptr(0));
    return createIndex(place.medium, 0, idOf(place.run, -1));
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_runs.size());
    if (parent.column() != 0)
        return 0;
    const Place place = placeOf(parent);
    if (place.medium < 0)
        return int(m_runs[place.run].media.size());
    if (place.file < 0)
        return int(m_runs[place.run].media[place.medium].files.size());
    return 0;
}

int RecordModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// The media counted include the rows setRuns added for files without a medium line.
QString RecordModel::runText(const Run& run) const
{
    const RecordedRun& r = run.run;
    QString text = QString::fromLatin1(r.start) + QStringLiteral("  ")
        + (r.kind == RecordKind::DiffCopy ? QStringLiteral("差分ｺﾋﾟｰ") : QStringLiteral("ｺﾋﾟｰ"))
        + QStringLiteral("  ﾒﾃﾞｨｱ %1 枚  ﾌｧｲﾙ %2").arg(run.media.size()).arg(r.files.size());
    switch (r.end) {
    case RecordEnd::Ended:
        break;
    case RecordEnd::Aborted:
        text += QStringLiteral("  中止");
        break;
    case RecordEnd::Open:
        text += QStringLiteral("  途中まで");
        break;
    }
    return text;
}

QString RecordModel::mediumText(const RecordedMedium& medium)
{
    QStringList parts{QStringLiteral("%1枚目").arg(medium.number)};
    if (!medium.label.isEmpty())
        parts.append(medium.label);
    // A medium without a known capacity, label or UUID just has a shorter text.
    if (medium.capacity)
        parts.append(ReadableBytes(*medium.capacity));
    if (!medium.uuid.isEmpty())
        parts.append(QStringLiteral("UUID ") + medium.uuid);
    if (medium.finished.isEmpty())
        parts.append(QStringLiteral("未完了"));
    else
        parts.append(QString::fromLatin1(medium.finished) + (medium.verified ? QStringLiteral(" 照合済") : QStringLiteral(" 未照合")));
    return parts.join(QStringLiteral("  "));
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    // Other roles get an empty value, which leaves the view to its defaults.
    if (!index.isValid() || (role != Qt::DisplayRole && role != FilterRole && role != Qt::TextAlignmentRole))
        return {};
    const Place place = placeOf(index);
    const Run& run = m_runs[place.run];
    if (place.file < 0) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        return place.medium < 0 ? runText(run) : mediumText(run.media[place.medium].medium);
    }
    // Two steps: the medium's list gives the position, the run's list the file.
    const RecordedFile& file = run.run.files[run.media[place.medium].files[place.file]];
    if (role == FilterRole)
        return index.column() == PathColumn ? QVariant(DisplayPath(file.path)) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    switch (Column(index.column())) {
    case MediumColumn:
        return QString::number(file.medium);
    case PathColumn:
        return DisplayPath(file.path);
    case SizeColumn:
        return GroupDigits(QString::number(file.size));
    case TimeColumn:
        return QString::fromLatin1(file.lastWrite);
    case VerifiedColumn:
        return file.verified ? QStringLiteral("済") : QStringLiteral("未");
    // Not a column: index() refuses it, and the case only completes the switch.
    case ColumnCount:
        break;
    }
    return {};
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case MediumColumn:
        return QStringLiteral("ﾒﾃﾞｨｱ");
    case PathColumn:
        return QStringLiteral("ﾌｧｲﾙ");
    case SizeColumn:
        return QStringLiteral("ｻｲｽﾞ");
    case TimeColumn:
        return QStringLiteral("更新日時(UTC)");
    case VerifiedColumn:
        return QStringLiteral("照合");
    case ColumnCount:
        break;
    }
    return {};
}
