#pragma once
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Runs Work on as many threads as there are items, at most Most, the first on the calling
// thread, and waits for them all; each takes its items itself (from a shared counter).
template <class Work> void RunOnThreads(std::size_t items, int most, const Work& work)
{
    const int threads = int(std::min<std::size_t>(std::size_t(most), items));
    std::vector<std::thread> others;
    for (int i = 1; i < threads; ++i)
        others.emplace_back(work);
    if (threads > 0)
        work();
    for (std::thread& t : others)
        t.join();
}
