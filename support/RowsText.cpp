/*
 * Ends every row with CR LF, the last included; no rows give empty text.
 */
#include "support/RowsText.h"

QString RowsText(const QStringList& rows)
{
    QString text;
    for (const QString& row : rows)
        text += row + QStringLiteral("\r\n");
    return text;
}
