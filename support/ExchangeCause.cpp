/*
 * Words the reason for a medium change; a failure of the medium itself outranks the outcome of the
 * copy.
 */
#include "support/ExchangeCause.h"
#include "support/FileDir.h"
#include "support/RunSummary.h"

QString ExchangeCause(CopyOutcome outcome, bool mediumFailed, const QByteArray& fileName, quint64 size)
{
    if (mediumFailed)
        return QStringLiteral("ﾒﾃﾞｨｱに書き込めませんでした");
    switch (outcome) {
    case CopyOutcome::NoMedium:
        return QStringLiteral("ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません");
    case CopyOutcome::ReadOnly:
        return QStringLiteral("ﾒﾃﾞｨｱが書き込み禁止です");
    case CopyOutcome::Exists:
        return QStringLiteral("ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: %1").arg(DisplayPath(fileName));
    // Any other outcome, CreateFailed and WriteFailed among them, is told as a full medium.
    default:
        return QStringLiteral("ﾒﾃﾞｨｱがいっぱいです: %1 (%2) が入りません")
            .arg(DisplayPath(fileName), ReadableBytes(qint64(size)));
    }
}
