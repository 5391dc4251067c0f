#pragma once
#include <QRect>

// The window's stored bounds kept within the available screen area: no larger than it, and
// moved onto it. Unchanged when Available is empty (no screen known).
QRect WindowBounds(qint32 left, qint32 top, qint32 width, qint32 height, const QRect& available);
