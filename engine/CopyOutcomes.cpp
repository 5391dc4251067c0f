/*
 * Decides what a failed copy means for the run: the file is skipped for a reason the report can
 * name, or another medium is asked for with a cause shown to the user. MeaningOf gives the fixed
 * answer for an outcome, its cause still holding the place markers %1 (file name), %2 (size) and
 * %3 (number of files), which ExchangeCause fills in. SkipCause looks at the medium's room as well
 * and can turn a failure into a skip, so that exchanging media comes to an end. The functions keep
 * no state between calls.
 */
#include "engine/CopyOutcomes.h"
#include "support/FileDir.h"
#include "support/RunSummary.h"

#include <limits>

OutcomeMeaning MeaningOf(CopyOutcome outcome)
{
    using M = OutcomeMeaning;
    // Shared by three outcomes: a failed create or write is told to the user as a full medium.
    const QString full = QStringLiteral("ﾒﾃﾞｨｱがいっぱいです: %1 (%2) が入りません");
    switch (outcome) {
    case CopyOutcome::Copied:
        return {M::Copied, {}};
    case CopyOutcome::SourceUnreadable:
        return {M::Skip, {}, SkipReason::FileUnreadable};
    case CopyOutcome::SourceFolderUnreadable:
        return {M::Skip, {}, SkipReason::FolderUnreadable};
    // A skip when the copy attempt itself finds it; found at a batch's commit, TakeCommitted takes
    // the file back to be copied again without asking here.
    case CopyOutcome::SourceChanged:
        return {M::Skip, {}, SkipReason::ChangedWhileCopied};
    case CopyOutcome::NameRefused:
        return {M::Skip, {}, SkipReason::NameRefused};
    case CopyOutcome::TooLarge:
        return {M::Skip, {}, SkipReason::TooLarge};
    case CopyOutcome::Exists:
        return {M::NextMedium, QStringLiteral("ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: %1")};
    case CopyOutcome::ReadOnly:
        return {M::NextMedium, QStringLiteral("ﾒﾃﾞｨｱが書き込み禁止です")};
    case CopyOutcome::NoMedium:
        return {M::NextMedium, QStringLiteral("ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません")};
    case CopyOutcome::MediumFull:
        return {M::NextMedium, full};
    case CopyOutcome::CreateFailed:
        return {M::NextMedium, full};
    case CopyOutcome::WriteFailed:
        return {M::NextMedium, full};
    case CopyOutcome::MediumFailed:
        return {M::NextMedium, QStringLiteral("ﾒﾃﾞｨｱに書き込めませんでした")};
    case CopyOutcome::ReadBackWrong:
        return {M::NextMedium, QStringLiteral("ﾒﾃﾞｨｱから読み戻した内容が違います: %1")};
    case CopyOutcome::MediumBusy:
        return {M::NextMedium, QStringLiteral("別のｺﾋﾟｰがこのﾒﾃﾞｨｱに書き込み中です")};
    case CopyOutcome::FolderOffMedium:
        return {M::Skip, {}, SkipReason::FolderOffMedium};
    case CopyOutcome::LostOnMedium:
        return {M::NextMedium, QStringLiteral("ﾒﾃﾞｨｱを読み直すと %3 個のﾌｧｲﾙが失われていました")};
    case CopyOutcome::NotMountedAgain:
        return {M::NextMedium, QStringLiteral("ﾒﾃﾞｨｱをﾏｳﾝﾄし直せませんでした: %3 個のﾌｧｲﾙを確かめられません")};
    }
    Q_UNREACHABLE();
}

// Outcomes that skip the file or count it as copied have no cause, so the result is empty for
// them.
QString ExchangeCause(CopyOutcome outcome, const QByteArray& fileName, quint64 size, qint64 files)
{
    QString cause = MeaningOf(outcome).cause;
    // One at a time: a name may hold "%2".
    cause.replace(QLatin1String("%3"), QString::number(files));
    if (cause.contains(QLatin1String("%1")))
        cause = cause.arg(DisplayPath(fileName));
    if (cause.contains(QLatin1String("%2")))
        cause = cause.arg(ReadableBytes(qint64(size)));
    return cause;
}

QString SkipHeading(SkipReason reason)
{
    switch (reason) {
    case SkipReason::FolderUnreadable:
        return QStringLiteral("次のﾌｫﾙﾀﾞは読めなかったのでｺﾋﾟｰしていません:");
    case SkipReason::FileUnreadable:
        return QStringLiteral("次のﾌｧｲﾙはｺﾋﾟｰ元から読めなかったのでｺﾋﾟｰしていません:");
    case SkipReason::ChangedWhileCopied:
        return QStringLiteral("次のﾌｧｲﾙはｺﾋﾟｰ中に書き換えられたのでｺﾋﾟｰしていません:");
    case SkipReason::NameRefused:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに作れない名前なのでｺﾋﾟｰしていません:");
    case SkipReason::TooLarge:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに入りきらないのでｺﾋﾟｰしていません:");
    case SkipReason::NotWritten:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに書き込めなかったのでｺﾋﾟｰしていません:");
    case SkipReason::NotRecorded:
        return QStringLiteral("次のﾌｧｲﾙは名前に改行があるので履歴に記録していません:");
    case SkipReason::HistoryNotWritten:
        return QStringLiteral("次のﾌｧｲﾙはｺﾋﾟｰしましたが履歴ﾌｧｲﾙに記録できませんでした:");
    case SkipReason::FolderOffMedium:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱのﾌｫﾙﾀﾞがﾘﾝｸか別のﾌｧｲﾙｼｽﾃﾑなのでｺﾋﾟｰしていません:");
    }
    Q_UNREACHABLE();
}

// True where the copy was made and just its history line is missing. It has to agree with
// SkipHeading, whose other headings say that the file was not copied.
bool IsOnAMedium(SkipReason reason)
{
    switch (reason) {
    case SkipReason::FolderUnreadable:
    case SkipReason::FileUnreadable:
    case SkipReason::ChangedWhileCopied:
    case SkipReason::NameRefused:
    case SkipReason::TooLarge:
    case SkipReason::NotWritten:
    case SkipReason::FolderOffMedium:
        return false;
    case SkipReason::NotRecorded:
    case SkipReason::HistoryNotWritten:
        return true;
    }
    Q_UNREACHABLE();
}

namespace {
// Whether Room bytes hold Size bytes, for any size a file system may claim.
bool holds(qint64 room, quint64 size)
{
    // The sign is tested before the cast: a room of -1 would otherwise become 2^64 - 1 and hold
    // everything.
    return room >= 0 && quint64(room) >= size;
}
}

// No value means that the file is not to blame and another medium may take it. An unknown capacity
// or free space proves nothing about the size.
std::optional<CopyOutcome> SkipCause(const FailedCopy& failure)
{
    const quint64 size = failure.size;
    // An empty medium that cannot take the file: asking for another would never end.
    const bool largerThanFresh = failure.fresh
        && ((failure.capacity && !holds(*failure.capacity, size)) || (failure.free && !holds(*failure.free, size)));
    if (failure.outcome == CopyOutcome::MediumFull) // full is full, unless no medium holds it
        return largerThanFresh ? std::optional(CopyOutcome::TooLarge) : std::nullopt;
    // On a fresh medium every outcome that gets here ends in a skip, whatever it was.
    if (failure.fresh) {
        // With the capacity unknown, a failed write is the one sign left that the file was too
        // large.
        if (largerThanFresh || (!failure.capacity && failure.outcome == CopyOutcome::WriteFailed))
            return CopyOutcome::TooLarge;
        return CopyOutcome::NameRefused;
    }
    // Room enough left, with slack for clusters and the file system's own blocks: the medium
    // refuses this file for another reason than its size. (No sum overflows: a size beyond
    // 2^63 fits nowhere.)
    if (failure.free && size <= quint64(std::numeric_limits<qint64>::max())
        && holds(*failure.free, size + size / 32 + (64 << 10)))
        return CopyOutcome::NameRefused;
    // The room is short or unknown. A file of 64 MiB needs 64 MiB + 2 MiB + 64 KiB free to be
    // skipped above; with 66 MiB free it ends here and goes to the next medium.
    return std::nullopt;
}
