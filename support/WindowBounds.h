#pragma once
#include <QRect>

// The window's stored bounds kept within the available screen area: no larger than it, and
// moved onto it. Unchanged when Available is empty (no screen known), as far as a rectangle
// holds them: no edge beyond what an int holds. Sizes are 64-bit, so a frame may be added
// to the largest stored size.
QRect WindowBounds(qint32 left, qint32 top, qint64 width, qint64 height, const QRect& available);
