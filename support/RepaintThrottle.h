#pragma once
#include <QElapsedTimer>
#include <array>

// How often a long job shows its progress: the repaints a screen can show at all (a few dozen
// a second). Showing it for every file or folder would cost more than the work itself.
class RepaintThrottle {
public:
    enum What {
        StatusLine,  // a repaint of the status line
        ProgressBar, // a change of the progress bar, which repaints itself at once
    };
    static constexpr int IntervalMs(What what)
    {
        constexpr int intervals[] = {40, 50};
        return intervals[what];
    }

    // Whether What is due: the first time, and once its interval has passed since it last was.
    bool due(What what);
    // What is due at the next question.
    void reset(What what) { m_last[what].invalidate(); }

private:
    std::array<QElapsedTimer, 2> m_last;
};
