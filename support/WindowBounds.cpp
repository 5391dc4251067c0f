#include "support/WindowBounds.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
constexpr qint64 kIntMin = std::numeric_limits<int>::min();

// A start and a length whose far end (start + length - 1) is an int as well.
std::pair<int, int> heldToInt(qint32 start, qint64 length)
{
    const qint64 from = std::max<qint64>(start, kIntMin + 1);
    return {int(from), int(std::clamp<qint64>(length, 0, std::min(kIntMax, kIntMax - from)))};
}
}

QRect WindowBounds(qint32 left, qint32 top, qint64 width, qint64 height, const QRect& available)
{
    if (available.isEmpty()) {
        const auto [x, w] = heldToInt(left, width);
        const auto [y, h] = heldToInt(top, height);
        return QRect(x, y, w, h);
    }
    width = std::clamp<qint64>(width, 0, available.width());
    height = std::clamp<qint64>(height, 0, available.height());
    // In 64 bits: the far edge of a stored left of 2^31 - 1 does not fit in 32.
    const qint64 x = std::clamp<qint64>(left, available.left(), qint64(available.left()) + available.width() - width);
    const qint64 y = std::clamp<qint64>(top, available.top(), qint64(available.top()) + available.height() - height);
    return QRect(int(x), int(y), int(width), int(height));
}
