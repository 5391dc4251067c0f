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

// Where each of Runs runs of items begins, the items in turn and each run of about the same
// total of Weights; the last entry is the number of items. A run may be empty.
inline std::vector<std::size_t> RunsOfEqualWeight(const std::vector<long long>& weights, std::size_t runs)
{
    long long total = 0;
    for (const long long w : weights)
        total += w;
    std::vector<std::size_t> start(runs + 1, weights.size());
    start[0] = 0;
    long long weighed = 0;
    for (std::size_t i = 0, run = 1; i < weights.size() && run < runs; ++i) {
        weighed += weights[i];
        while (run < runs && weighed * static_cast<long long>(runs) >= total * static_cast<long long>(run))
            start[run++] = i + 1;
    }
    return start;
}
