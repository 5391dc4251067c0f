#pragma once
#include "engine/JobHost.h"
#include "engine/JobThread.h"

#include <functional>
#include <memory>
#include <utility>

// Runs a folder walk or a size calculation on a thread of its own and is its host there. The
// status line reaches the thread that made this object (the window's) latest-only; the result
// comes back there once the job has ended, so that thread never waits for the job.
class JobRun : private JobHost {
public:
    // ShowStatus shows a status text, on this object's thread.
    explicit JobRun(std::function<void(const QString&)> showStatus) : m_showStatus(std::move(showStatus)) {}

    // Starts Job on the job's thread; Ended gets its result on this object's thread.
    template <class Result>
    void Start(std::function<Result(JobHost&)> job, std::function<void(const Result&)> ended)
    {
        // The job's thread keeps what it ran until the next job: what the job held (its plan)
        // and what it found go as soon as they have served.
        auto result = std::make_shared<Result>();
        m_job.Start(
            [this, job = std::move(job), result]() mutable {
                *result = job(*this);
                job = {};
            },
            [ended = std::move(ended), result] { ended(std::exchange(*result, Result())); });
    }
    // The job is no longer wanted: it ends at its next step.
    void Stop() { m_job.Stop(); }

private:
    enum Latest { Status };
    bool Wanted() override { return m_job.Wanted(); }
    void ShowStatus(const QString& text) override
    {
        m_job.PostLatest(Status, [this, text] { m_showStatus(text); });
    }

    std::function<void(const QString&)> m_showStatus;
    JobThread m_job; // last: a job under way ends before the rest goes
};
