#include "support/WindowBounds.h"

#include <algorithm>

QRect WindowBounds(qint32 left, qint32 top, qint32 width, qint32 height, const QRect& available)
{
    if (available.isEmpty())
        return QRect(left, top, std::max(width, 0), std::max(height, 0));
    width = std::clamp(width, 0, available.width());
    height = std::clamp(height, 0, available.height());
    // In 64 bits: the far edge of a stored left of 2^31 - 1 does not fit in 32.
    const qint64 x = std::clamp<qint64>(left, available.left(), qint64(available.left()) + available.width() - width);
    const qint64 y = std::clamp<qint64>(top, available.top(), qint64(available.top()) + available.height() - height);
    return QRect(int(x), int(y), width, height);
}
