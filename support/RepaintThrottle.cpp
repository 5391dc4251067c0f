/*
 * Restarts a kind's timer only when it is due, so refusals never delay it.
 */
#include "support/RepaintThrottle.h"

bool RepaintThrottle::due(What what)
{
    QElapsedTimer& last = m_last[what];
    if (last.isValid() && last.elapsed() < IntervalMs(what))
        return false;
    last.start();
    return true;
}
