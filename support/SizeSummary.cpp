#include "support/SizeSummary.h"
#include "support/ByteSum.h"
#include "support/stru3.h"

qint64 MediaNeeded(qint64 bytes, qint64 room)
{
    return bytes / room + 1; // integers: exact for any total
}

QString SummaryText(qint64 files, qint64 bytes, qint64 room, qint64 unreadableFolders)
{
    // A sum held at the largest there is: the true one is at least that.
    const QString atLeast = bytes == kMostBytes ? QStringLiteral("以上") : QString();
    QString text = GroupDigits(QString::number(files)) + QStringLiteral(" ﾌｧｲﾙ ")
        + GroupDigits(QString::number(bytes)) + QStringLiteral(" ﾊﾞｲﾄ") + atLeast;
    if (room > 0)
        text += QStringLiteral(" / ﾒﾃﾞｨｱ ") + QString::number(MediaNeeded(bytes, room))
            + QStringLiteral(" 枚") + atLeast;
    if (unreadableFolders > 0)
        text += QStringLiteral(" (読めないﾌｫﾙﾀﾞ ") + GroupDigits(QString::number(unreadableFolders))
            + QStringLiteral(")");
    return text;
}
