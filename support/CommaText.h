#pragma once
#include <QByteArray>
#include <QStringList>

// Comma text as string lists read and write it: the mask list's file and settings form.

// Items separated by commas, blanks or line breaks; "quoted" items may hold both, with
// doubled quotes; a comma after a comma gives an empty item, a final comma none.
// A zero byte ends the text. An item that opens a quote and never closes it runs to the end.
QStringList ReadCommaText(const QByteArray& text);
// The items joined by ","; an item holding a blank, a control character, a comma or a
// quote is quoted, and so is an empty last item: one empty item gives "\"\"", no items the
// empty text.
QString WriteCommaText(const QStringList& items);
