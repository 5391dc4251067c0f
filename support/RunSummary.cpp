/*
 * Counts what a run has copied and words the result for the user. RunTally is filled file by file
 * through addCopied; EndNoticeBody and RunStatusLine then turn the same tally into a notice of
 * three lines and a single status line. Both take their sizes from ReadableBytes and their closing
 * words from VerifiedCounts, so the two texts agree on the figures.
 */
#include "support/RunSummary.h"
#include "support/ByteSum.h"
#include "support/stru3.h"

void RunTally::addCopied(qint64 size, int medium, bool verifiedCopy)
{
    ++files;
    bytes = AddBytes(bytes, size);
    verified += verifiedCopy;
    // Only a change of number counts a medium: 1, 1, 2 gives two media. Numbers must start above
    // 0, the initial m_lastMedium, and a return to an earlier number would count again.
    if (medium != m_lastMedium) {
        ++media;
        m_lastMedium = medium;
    }
}

QString ReadableBytes(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" ﾊﾞｲﾄ");
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes);
    int unit = -1;
    // Divides at least once, so 1000 bytes become "1.0 KB". The limit is 999.5 because the number
    // is rounded when shown: 1023488 bytes are 999.5 KB, which would read "1000 KB", and so go on
    // to "1.0 MB".
    do {
        value /= 1024;
        ++unit;
    } while (value >= 999.5 && unit < 5);
    // From 99.95 one decimal would round to "100.0", so the decimal is dropped there.
    const QString number = QString::number(value, 'f', value < 99.95 ? 1 : 0);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString ReadableDuration(qint64 ms)
{
    // A negative time counts as 0, and parts of a second are cut off: 59999 ms gives 59 seconds.
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("秒");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("分") + two(seconds % 60) + QStringLiteral("秒");
    // 3725 seconds give 1 hour and 62 % 60 = 2 minutes, shown as "02"; the 5 seconds are left out.
    return QString::number(seconds / 3600) + QStringLiteral("時間") + two(seconds / 60 % 60) + QStringLiteral("分");
}

QString VerifiedWord(bool verified)
{
    return verified ? QStringLiteral("照合済み") : QStringLiteral("未照合");
}

QString EndNoticeSummary(bool differential, bool aborted, qint64 missing)
{
    const QString run = differential ? QStringLiteral("差分ｺﾋﾟｰ") : QStringLiteral("ｺﾋﾟｰ");
    // An abort is told before missing files, whose number is then not mentioned.
    if (aborted)
        return run + QStringLiteral("を中止しました"); // as the Abort item says
    if (missing > 0)
        return run + QStringLiteral("が終わりましたが、%1 ﾌｧｲﾙはどのﾒﾃﾞｨｱにもありません")
                         .arg(GroupDigits(QString::number(missing)));
    return run + QStringLiteral("が終わりました");
}

namespace {
// "  照合済み N ﾌｧｲﾙ", and the files of media that could not be proven "  未照合 M ﾌｧｲﾙ"; or
// "  照合なし".
QString VerifiedCounts(const RunTally& tally)
{
    // Tested first, so a run that did not read back shows no counts, rather than calling all its
    // files unverified.
    if (!tally.verifying)
        return QStringLiteral("  照合なし");
    auto count = [](qint64 n) { return GroupDigits(QString::number(n)); };
    QString counts = QStringLiteral("  ") + VerifiedWord(true) + QLatin1Char(' ') + count(tally.verified) + QStringLiteral(" ﾌｧｲﾙ");
    // For 10 files with 8 verified both counts appear, 8 and 2; when all are verified the second
    // is left out.
    if (tally.files > tally.verified)
        counts += QStringLiteral("  ") + VerifiedWord(false) + QLatin1Char(' ') + count(tally.files - tally.verified)
            + QStringLiteral(" ﾌｧｲﾙ");
    return counts;
}
}

QString EndNoticeBody(const RunTally& tally, qint64 elapsedMs, qint64 skipped)
{
    auto count = [](qint64 n) { return GroupDigits(QString::number(n)); };
    // VerifiedCounts brings its own two leading blanks, so it joins the third line without a
    // separator.
    return count(tally.files) + QStringLiteral(" ﾌｧｲﾙ ") + ReadableBytes(tally.bytes)
        + QStringLiteral(" をｺﾋﾟｰしました\n")
        + QStringLiteral("ﾒﾃﾞｨｱ ") + count(tally.media) + QStringLiteral(" 枚  所要時間 ")
        + ReadableDuration(elapsedMs) + QLatin1Char('\n')
        + QStringLiteral("ｽｷｯﾌﾟ ") + count(skipped) + QStringLiteral(" ﾌｧｲﾙ")
        + VerifiedCounts(tally);
}

QString RunStatusLine(const RunTally& tally, bool differential, bool aborted, qint64 skipped)
{
    auto count = [](qint64 n) { return GroupDigits(QString::number(n)); };
    return (differential ? QStringLiteral("差分ｺﾋﾟｰ") : QStringLiteral("ｺﾋﾟｰ"))
        + (aborted ? QStringLiteral("中断: ") : QStringLiteral("終了: "))
        + count(tally.files) + QStringLiteral(" ﾌｧｲﾙ ") + ReadableBytes(tally.bytes)
        + QStringLiteral("  ﾒﾃﾞｨｱ ") + count(tally.media) + QStringLiteral(" 枚")
        + QStringLiteral("  ｽｷｯﾌﾟ ") + count(skipped) + QStringLiteral(" ﾌｧｲﾙ")
        + VerifiedCounts(tally);
}
