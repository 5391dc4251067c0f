#pragma once
#include <QString>
#include <QStringList>

// The text of a list of rows: every row followed by CR LF (read back with SplitLines).
QString RowsText(const QStringList& rows);
