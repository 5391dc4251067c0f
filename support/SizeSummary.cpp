#include "support/SizeSummary.h"
#include "support/stru3.h"

qint64 MediaNeeded(qint64 bytes, qint64 room)
{
    return bytes / room + 1; // integers: exact for any total
}

QString SummaryText(qint64 files, qint64 bytes, qint64 room)
{
    QString text = GroupDigits(QString::number(files)) + QStringLiteral(" ﾌｧｲﾙ ")
        + GroupDigits(QString::number(bytes)) + QStringLiteral(" ﾊﾞｲﾄ");
    if (room > 0)
        text += QStringLiteral(" / ﾒﾃﾞｨｱ ") + QString::number(MediaNeeded(bytes, room))
            + QStringLiteral(" 枚");
    return text;
}
