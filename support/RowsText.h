#pragma once
#include <QString>
#include <QStringList>

// The text of a list of rows: every row followed by CR LF.
QString RowsText(const QStringList& rows);
// The rows of a text cut at every CR LF, lone CR or lone LF; a final break adds no row.
QStringList TextRows(const QString& text);
