#pragma once
// The longest stall of the GUI thread's message loop while it runs: a precise 5 ms timer
// fires in every pass of the loop (processEvents included) that comes due, so the longest
// gap between two firings is the longest time the window could not answer.
#include <QElapsedTimer>
#include <algorithm>
#include <QTimer>

class StallClock {
public:
    StallClock()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    // Ends the watch; the time since the last pass counts as a gap too.
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs() const { return m_longestNs / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};
