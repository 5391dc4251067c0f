#include "engine/FolderWalk.h"
#include "support/FileDir.h"
#include "support/RepaintThrottle.h"
#include "winglue/Logging.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Raised from inside the walk when it is no longer wanted.
struct WalkStopped {};

// A folder in the walk's order: listed alone (its subfolders follow as entries of their own),
// or with its whole subtree still to be collected.
struct Unit {
    QByteArray folder;
    bool subtree;
};

// Subtrees enough to keep the threads busy to the end, and how many threads walk them.
constexpr qsizetype kSubtrees = 256;
constexpr unsigned kThreads = 8;

qsizetype subtreesIn(const std::vector<Unit>& units)
{
    return std::count_if(units.begin(), units.end(), [](const Unit& u) { return u.subtree; });
}

// Opens the first levels of the tree below Root, level by level, until they hold enough
// subtrees to share out; Visit sees each folder opened.
std::vector<Unit> firstLevels(const QByteArray& root, const EntryProc& visit)
{
    std::vector<Unit> units{{root, true}};
    bool opened = true;
    while (opened && subtreesIn(units) < kSubtrees) {
        opened = false;
        std::vector<Unit> next;
        for (Unit& unit : units) {
            if (!unit.subtree) {
                next.push_back(std::move(unit));
                continue;
            }
            visit(unit.folder);
            QByteArrayList subs;
            if (!FindSubFolders(unit.folder, subs))
                qCWarning(lcBrindlemar).noquote() << "the folder" << DisplayPath(unit.folder)
                                                  << "could not be read: what lies below it is not listed";
            next.push_back({std::move(unit.folder), false});
            for (QByteArray& sub : subs)
                next.push_back({std::move(sub), true});
            opened = true;
        }
        units = std::move(next);
    }
    return units;
}

// Collects the subtrees of Units on a few threads, each folder without its first Cut bytes; the host is asked and told only on this
// thread, between looks at how far they are. False when no longer wanted.
bool collectSubtrees(const std::vector<Unit>& units, qsizetype cut, std::vector<QByteArrayList>& collected,
                     JobHost& host, RepaintThrottle& throttle)
{
    std::atomic<size_t> claimed{0};
    std::atomic<bool> stopped{false};
    std::mutex mutex; // guards what follows
    std::condition_variable changed;
    unsigned running = 0;
    QByteArray latest; // the subtree a thread began last

    auto work = [&] {
        const EntryProc checkStop = [&](const QByteArray&) {
            if (stopped)
                throw WalkStopped{};
        };
        try {
            for (size_t i = claimed++; i < units.size(); i = claimed++) {
                if (!units[i].subtree)
                    continue;
                {
                    std::lock_guard lock(mutex);
                    latest = units[i].folder;
                }
                CollectFolders(units[i].folder, collected[i], checkStop, cut);
            }
        } catch (const WalkStopped&) {
        }
        std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    };

    const unsigned threads = std::min({kThreads, std::max(std::thread::hardware_concurrency(), 1u),
                                       static_cast<unsigned>(std::max<qsizetype>(subtreesIn(units), 1))});
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        std::lock_guard lock(mutex); // a thread tells its end only once counted
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
        ++running;
    }
    if (pool.empty()) { // no thread to be had: this one walks them all
        running = 1;
        work();
    }
    std::unique_lock lock(mutex);
    while (running > 0) {
        changed.wait_for(lock, std::chrono::milliseconds(RepaintThrottle::IntervalMs(RepaintThrottle::StatusLine)));
        const QByteArray folder = latest;
        lock.unlock();
        if (!host.Wanted())
            stopped = true;
        else if (!folder.isEmpty() && throttle.due(RepaintThrottle::StatusLine))
            host.ShowStatus(FolderSearchText(folder));
        lock.lock();
    }
    lock.unlock();
    for (std::thread& thread : pool)
        thread.join();
    return !stopped;
}
}

QByteArray SourceLabel(const QByteArray& folder)
{
    return IsMountPoint(folder) && !folder.endsWith('/') ? folder + '/' : folder;
}

QString FolderSearchText(const QByteArray& folder)
{
    return DisplayPath(SourceLabel(WithoutFinalSlash(folder))) + QStringLiteral("  検索中");
}

WalkResult WalkFolders(const WalkPlan& plan, JobHost& host)
{
    WalkResult result;
    // The walk may visit hundreds of thousands of folders; a screen shows a few dozen texts
    // a second. The first folder is always shown.
    RepaintThrottle throttle;
    // The order of CollectFolders: each folder, then each subfolder followed at once by its
    // own subtree. The first levels are opened here, the subtrees below them walked by a few
    // threads at once (the kernel reads the folders of a warm cache on every core).
    std::vector<Unit> units;
    try {
        units = firstLevels(plan.root, [&](const QByteArray& folder) {
            if (!host.Wanted())
                throw WalkStopped{};
            if (throttle.due(RepaintThrottle::StatusLine))
                host.ShowStatus(FolderSearchText(folder));
        });
    } catch (const WalkStopped&) {
        result.stopped = true;
        return result;
    }
    std::vector<QByteArrayList> collected(units.size());
    // The rows are made relative as they are found, each at its own size.
    const qsizetype cut = plan.label.size();
    if (!collectSubtrees(units, cut, collected, host, throttle)) {
        result.stopped = true;
        return result;
    }
    QByteArrayList walk;
    qsizetype folders = 0;
    for (size_t i = 0; i < units.size(); ++i)
        folders += units[i].subtree ? collected[i].size() : 1;
    walk.reserve(folders);
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].subtree)
            walk.append(std::move(collected[i]));
        else
            walk.append(units[i].folder.sliced(cut));
    }
    if (!plan.sorted) {
        result.rows = std::move(walk);
        return result;
    }
    // As the list sorts its rows: by their texts, compared code unit by code unit.
    QStringList texts;
    texts.reserve(walk.size());
    for (const QByteArray& path : std::as_const(walk))
        texts.append(DisplayPath(path));
    std::vector<qsizetype> order(size_t(walk.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return texts.at(a).compare(texts.at(b)) < 0;
    });
    result.rows.reserve(walk.size());
    for (const qsizetype i : order)
        result.rows.append(walk.at(i));
    return result;
}
