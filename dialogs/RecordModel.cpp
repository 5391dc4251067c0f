/*
 * Presents the recorded runs as a three-level tree to Qt's item views, filling the lowest level on
 * demand. An index carries its ancestors' positions packed into its id, and placeOf unpacks them
 * into positions within m_runs, so no pointers to nodes are kept. Unfiltered, a medium's files
 * make a round trip: fetchMore marks the row as asked and emits filesWanted, setFiles takes the
 * answer, and dropFiles lets it go again. The asked and loaded flags decide which of these calls
 * has an effect. Filtered, the files come with their run in appendRun and stay until clear.
 */
#include "dialogs/RecordModel.h"
#include "support/FileDir.h"
#include "support/History.h"
#include "support/RunSummary.h"
#include "support/stru3.h"

#include <QStringList>
#include <algorithm>

namespace {
// An index's internal id names its parent: 0 for a run's row; the run (counted from 1) in
// the high half for a medium's row; that and the medium (counted from 1) for a file's row.
constexpr int kHalf = 32;

// Counting from 1 keeps 0 free for "none" in both halves. Run 2 with medium 4 gives 3 in the high
// half and 5 in the low half; run 0 with medium -1 gives 1 and 0, which still differs from the
// plain 0 of a run's own row.
quintptr idOf(int run, int medium)
{
    return quintptr(run + 1) << kHalf | quintptr(medium + 1);
}
}

RecordModel::RecordModel(QObject* parent) : QAbstractItemModel(parent)
{
}

// The mode changes inside the reset, together with the rows, because canFetchMore, dropFiles and
// unshown all depend on it. It holds for every run appended until the next clear.
void RecordModel::clear(bool filtered)
{
    beginResetModel();
    m_runs.clear();
    m_filtered = filtered;
    endResetModel();
}

void RecordModel::appendRun(RecordedRun recorded)
{
    // The files are taken out of the run before it is stored, so that they are held once, in the
    // medium rows. The run is completed while still local, so views hear of it only when its
    // medium rows exist.
    Run run{std::move(recorded), {}};
    QList<RecordedFile> found = std::exchange(run.run.files, {});
    if (!m_filtered)
        for (int m = 0; m < run.run.media.size(); ++m)
            run.media.append({m, {}, false, false});
    // Each file found goes to the last medium of its number, which the reader gives every
    // number of a file.
    for (RecordedFile& file : found) {
        int m = int(run.run.media.size()) - 1;
        // Searches backwards, so with media numbered 1, 2, 2 a file of number 2 goes to position
        // 2, not 1. A file whose number matches no medium ends at -1 and is left out.
        while (m >= 0 && run.run.media[m].number != file.medium)
            --m;
        if (m < 0)
            continue;
        auto row = std::find_if(run.media.begin(), run.media.end(), [&](const MediumRow& r) { return r.medium == m; });
        // A new row goes before the first row of a later medium, which keeps the rows in the run's
        // order: with rows for media 0 and 3, one for medium 1 lands between them. It starts as
        // loaded, since its files are already here and are not asked for.
        if (row == run.media.end())
            row = run.media.insert(std::find_if(run.media.begin(), run.media.end(), [&](const MediumRow& r) { return r.medium > m; }),
                                   MediumRow{m, {}, false, true});
        row->files.append(std::move(file));
    }
    // A filtered run in which nothing was found still gets its row, with no medium rows below it.
    const int at = int(m_runs.size());
    beginInsertRows(QModelIndex(), at, at);
    m_runs.append(std::move(run));
    endInsertRows();
}

// Takes a row position, not a position in the run's media. The two differ when filtered, where row
// 0 may stand for medium 3. The positions are not checked, so they must come from existing rows.
const RecordedMedium& RecordModel::mediumAt(int run, int medium) const
{
    return mediumOf(m_runs[run], m_runs[run].media[medium]);
}

void RecordModel::setFiles(int run, int medium, QList<RecordedFile> files)
{
    // An answer may come after clear has removed the rows it was meant for.
    if (run >= m_runs.size() || medium >= m_runs[run].media.size())
        return;
    MediumRow& row = m_runs[run].media[medium];
    if (!row.asked || row.loaded)
        return; // collapsed meanwhile, or read twice
    const QModelIndex parent = index(medium, 0, index(run, 0));
    row.asked = false;
    row.files = std::move(files);
    const int rows = int(row.files.size()) + (unshown(m_runs[run], row) > 0 ? 1 : 0);
    if (rows == 0) {
        row.loaded = true;
        return;
    }
    beginInsertRows(parent, 0, rows - 1);
    row.loaded = true;
    endInsertRows();
}

// Filtered rows keep their files, because canFetchMore refuses them and nothing would bring the
// files back.
void RecordModel::dropFiles(int run, int medium)
{
    if (m_filtered || run >= m_runs.size() || medium >= m_runs[run].media.size())
        return;
    MediumRow& row = m_runs[run].media[medium];
    // Cleared even when nothing is loaded yet: a read still under way is thereby given up, and
    // setFiles ignores its answer unless the row has been asked for again.
    row.asked = false;
    if (!row.loaded)
        return;
    // Counted while the row is still loaded, since rowCount gives 0 afterwards and the views would
    // not be told of the removal.
    const int rows = rowCount(index(medium, 0, index(run, 0)));
    if (rows > 0)
        beginRemoveRows(index(medium, 0, index(run, 0)), 0, rows - 1);
    row.loaded = false;
    row.files = {};
    if (rows > 0)
        endRemoveRows();
}

// The difference between the medium's recorded file count and the files held: 250,000 recorded and
// 100,000 held leave 150,000. It never goes below 0, even if more files are held than were
// recorded. A row not loaded gives 0, as nothing of it is shown.
qint64 RecordModel::unshown(const Run& run, const MediumRow& row) const
{
    if (m_filtered || !row.loaded)
        return 0;
    return std::max<qint64>(0, mediumOf(run, row).files - row.files.size());
}

// The reverse of idOf, with the index's own row filling the last level. An id with 3 in the high
// half and 5 in the low half, at row 7, is file 7 of medium 4 of run 2. The index must be valid:
// an invalid one has id 0 as well and would pass for a run.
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
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    // A file's row never gets here as a parent, since rowCount gives it no children and the range
    // check above has already failed.
    const Place above = placeOf(parent);
    return createIndex(row, column, above.medium < 0 ? idOf(above.run, -1) : idOf(above.run, above.medium));
}

// The id alone holds the parent's position, so the parent's row needs no search. Parents are given
// in column 0, the only column in which rowCount reports children.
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
    const Run& run = m_runs[place.run];
    if (place.medium < 0)
        return int(run.media.size());
    if (place.file >= 0)
        return 0;
    const MediumRow& row = run.media[place.medium];
    // The extra row that tells how many files are left out counts as a child here, so data must be
    // ready for a file position equal to the number of files held.
    return row.loaded ? int(row.files.size()) + (unshown(run, row) > 0 ? 1 : 0) : 0;
}

bool RecordModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid() || parent.column() != 0)
        return QAbstractItemModel::hasChildren(parent);
    const Place place = placeOf(parent);
    if (place.medium >= 0 && place.file < 0) {
        const Run& run = m_runs[place.run];
        const MediumRow& row = run.media[place.medium];
        // Before loading, the answer comes from the recorded count, so that the row can be
        // expanded although rowCount still gives 0. Without this there would be nothing to expand
        // and the files would not be asked for.
        return row.loaded ? !row.files.isEmpty() || unshown(run, row) > 0 : mediumOf(run, row).files > 0;
    }
    return QAbstractItemModel::hasChildren(parent);
}

bool RecordModel::canFetchMore(const QModelIndex& parent) const
{
    if (m_filtered || !parent.isValid() || parent.column() != 0)
        return false;
    const Place place = placeOf(parent);
    if (place.medium < 0 || place.file >= 0)
        return false;
    const Run& run = m_runs[place.run];
    const MediumRow& row = run.media[place.medium];
    // The asked flag keeps a view that calls repeatedly during a read from starting a second one.
    return !row.loaded && !row.asked && mediumOf(run, row).files > 0;
}

void RecordModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const Place place = placeOf(parent);
    // Set before the signal goes out, because a receiver may call setFiles at once, and setFiles
    // drops an answer for a row not marked as asked.
    m_runs[place.run].media[place.medium].asked = true;
    emit filesWanted(place.run, place.medium);
}

int RecordModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// The numbers of media and files are those of the run as read, so when filtered they can exceed
// the rows below it.
QString RecordModel::runText(const Run& run) const
{
    const RecordedRun& r = run.run;
    QString text = LocalTimeText(r.start) + QStringLiteral("  ")
        + (r.kind == RecordKind::DiffCopy ? QStringLiteral("差分ｺﾋﾟｰ") : QStringLiteral("ｺﾋﾟｰ"))
        + QStringLiteral("  ﾒﾃﾞｨｱ %1 枚  ﾌｧｲﾙ %2").arg(r.media.size()).arg(r.fileCount);
    if (!r.sourceFolder.isEmpty())
        text += QStringLiteral("  ｺﾋﾟｰ元 ") + DisplayPath(r.sourceFolder);
    switch (r.end) {
    case RecordEnd::Ended:
        break;
    case RecordEnd::Aborted:
        text += QStringLiteral("  中止");
        break;
    case RecordEnd::Open:
        text += QStringLiteral("  中断");
        break;
    case RecordEnd::Going:
        text += QStringLiteral("  ｺﾋﾟｰ中");
        break;
    }
    return text;
}

// Details the record lacks are left out along with their separator. An unfinished medium shows
// that state in place of its proof.
QString RecordModel::mediumText(const RecordedMedium& medium)
{
    QStringList parts{QStringLiteral("%1枚目").arg(medium.number)};
    if (!medium.label.isEmpty())
        parts.append(medium.label);
    if (medium.capacity)
        parts.append(ReadableBytes(*medium.capacity));
    if (!medium.uuid.isEmpty())
        parts.append(QStringLiteral("UUID ") + medium.uuid);
    if (medium.finished.isEmpty())
        parts.append(QStringLiteral("未完了"));
    else
        parts.append(LocalTimeText(medium.finished) + QLatin1Char(' ') + proofText(medium));
    return parts.join(QStringLiteral("  "));
}

QString RecordModel::proofText(const RecordedMedium& medium)
{
    switch (medium.proof) {
    case MediumProof::Proven:
        return VerifiedWord(true);
    case MediumProof::Unverified:
        return VerifiedWord(false);
    case MediumProof::NotProven:
        return VerifiedWord(false) + (medium.why.isEmpty() ? QString() : QStringLiteral(" (") + medium.why + QLatin1Char(')'));
    case MediumProof::Failed:
        return QStringLiteral("照合失敗") + (medium.why.isEmpty() ? QString() : QStringLiteral(": ") + medium.why);
    }
    // Reached only by a value outside the enumeration, which counts as not verified.
    return VerifiedWord(false);
}

QString RecordModel::proofTip(const RecordedMedium& medium)
{
    // Comes before the proof, which is not looked at while the medium is unfinished.
    if (medium.finished.isEmpty())
        return QStringLiteral("このﾒﾃﾞｨｱの記録は終わっていません");
    switch (medium.proof) {
    case MediumProof::Proven:
        return QStringLiteral("ﾒﾃﾞｨｱを読み直して、すべてのﾌｧｲﾙを照合しました");
    case MediumProof::Unverified:
        return QStringLiteral("照合なしでｺﾋﾟｰしました");
    case MediumProof::NotProven:
        return QStringLiteral("照合できませんでした: ") + medium.why;
    case MediumProof::Failed:
        return QStringLiteral("照合に失敗しました: ") + medium.why;
    }
    return {};
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::ToolTipRole))
        return {};
    const Place place = placeOf(index);
    const Run& run = m_runs[place.run];
    if (role == Qt::ToolTipRole) // why a medium is not proven
        return place.medium >= 0 && place.file < 0 && index.column() == 0
            ? QVariant(proofTip(mediumOf(run, run.media[place.medium])))
            : QVariant();
    if (place.file < 0) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        return place.medium < 0 ? runText(run) : mediumText(mediumOf(run, run.media[place.medium]));
    }
    const MediumRow& row = run.media[place.medium];
    // The position just past the files held is the row for those left out. It must be handled
    // before row.files is indexed below.
    if (place.file >= row.files.size()) {
        if (role != Qt::DisplayRole || index.column() != PathColumn)
            return {};
        return QStringLiteral("… ほか %1 ﾌｧｲﾙ (最初の %2 ﾌｧｲﾙだけを表示しています。ﾊﾟｽで検索すると表示されます)")
            .arg(GroupDigits(QString::number(unshown(run, row))), GroupDigits(QString::number(kShownFiles)));
    }
    const RecordedFile& file = row.files[place.file];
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
        return LocalTimeText(file.lastWrite);
    case VerifiedColumn:
        return VerifiedWord(file.verified);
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
        return QStringLiteral("更新日時");
    case VerifiedColumn:
        return QStringLiteral("照合");
    case ColumnCount:
        break;
    }
    return {};
}
