/*
 * Turns copy outcomes into skip reasons and lists the skipped paths under one heading for each
 * reason. SkipReasonOf narrows an outcome to a reason; SkipReport groups the entries by reason and
 * joins headings and paths into lines. No entries give an empty text, and a reason without paths
 * gets no heading.
 */
#include "support/SkipReport.h"
#include "support/FileDir.h"

#include <QMap>
#include <QSet>

SkipReason SkipReasonOf(CopyOutcome outcome)
{
    switch (outcome) {
    case CopyOutcome::SourceUnreadable:
        return SkipReason::FileUnreadable;
    case CopyOutcome::SourceFolderUnreadable:
        return SkipReason::FolderUnreadable;
    case CopyOutcome::SourceChanged:
        return SkipReason::ChangedWhileCopied;
    case CopyOutcome::NameRefused:
        return SkipReason::NameRefused;
    case CopyOutcome::TooLarge:
        return SkipReason::TooLarge;
    // Outcomes not named above land here, so a new CopyOutcome reads as not written until it gets
    // a case of its own.
    default:
        return SkipReason::NotWritten;
    }
}

namespace {
QString heading(SkipReason reason)
{
    switch (reason) {
    case SkipReason::FolderUnreadable:
        return QStringLiteral("次のﾌｫﾙﾀﾞは読めなかったのでｺﾋﾟｰしていません:");
    case SkipReason::FileUnreadable:
        return QStringLiteral("次のﾌｧｲﾙは読めなかったのでｺﾋﾟｰしていません:");
    case SkipReason::ChangedWhileCopied:
        return QStringLiteral("次のﾌｧｲﾙはｺﾋﾟｰ中に書き換えられたのでｺﾋﾟｰしていません:");
    case SkipReason::NameRefused:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに作れない名前なのでｺﾋﾟｰしていません:");
    case SkipReason::TooLarge:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに入りきらないのでｺﾋﾟｰしていません:");
    case SkipReason::NotWritten:
        return QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに書き込めなかったのでｺﾋﾟｰしていません:");
    // SkipReasonOf does not return this reason; its text speaks of the history, not of a missing
    // copy.
    case SkipReason::NotRecorded:
        return QStringLiteral("次のﾌｧｲﾙは名前に改行があるので履歴に記録していません:");
    }
    return {};
}
}

QString SkipReport(const QList<Skipped>& skipped)
{
    struct Paths {
        QStringList shown;
        QSet<QByteArray> named; // each path once under its heading
    };
    QMap<SkipReason, Paths> byReason; // in the order of the reasons
    for (const Skipped& s : skipped) {
        Paths& paths = byReason[s.reason];
        // Compared by the stored bytes, so two different paths that display alike are both listed.
        if (!paths.named.contains(s.path)) {
            paths.named.insert(s.path);
            paths.shown.append(DisplayPath(s.path));
        }
    }
    QStringList report;
    for (auto it = byReason.cbegin(); it != byReason.cend(); ++it)
        report << heading(it.key()) << it.value().shown;
    return report.join(QLatin1Char('\n'));
}
