#pragma once
#include "app/TForm1.h"

#include <QObject>
#include <QThread>
#include <QTimerEvent>
#include <functional>

// Runs Step on every pass of the event loop while it lives. Each pass is made to last longer
// than the throttle of TForm1::PumpMessages, so that every pump of a long command
// really lets the loop run and Step sees every status text the command shows.
class EveryPass : public QObject {
public:
    explicit EveryPass(std::function<void()> step, int passMs = RepaintThrottle::IntervalMs(RepaintThrottle::MessageLoop) + 5)
        : m_step(std::move(step)), m_passMs(passMs), m_timer(startTimer(0))
    {
    }
    ~EveryPass() override { killTimer(m_timer); }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timer)
            return;
        m_step();
        QThread::msleep(m_passMs);
    }

private:
    std::function<void()> m_step;
    int m_passMs;
    int m_timer;
};
