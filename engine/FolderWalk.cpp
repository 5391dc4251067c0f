#include "engine/FolderWalk.h"
#include "support/FileDir.h"
#include "support/RepaintThrottle.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {
// Raised from inside the walk when it is no longer wanted.
struct WalkStopped {};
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
    QByteArrayList walk;
    try {
        CollectFolders(plan.root, walk, [&](const QByteArray& folder) {
            if (!host.Wanted())
                throw WalkStopped{};
            if (throttle.due(RepaintThrottle::StatusLine))
                host.ShowStatus(FolderSearchText(folder));
        });
    } catch (const WalkStopped&) {
        result.stopped = true;
        return result;
    }

    const qsizetype cut = plan.label.size();
    QStringList texts;
    texts.reserve(walk.size());
    for (QByteArray& path : walk) {
        path.remove(0, cut);
        texts.append(DisplayPath(path));
    }
    if (!plan.sorted) {
        result.rows = std::move(walk);
        result.texts = std::move(texts);
        return result;
    }
    // As the list sorts its rows: by their texts, compared code unit by code unit.
    std::vector<qsizetype> order(size_t(walk.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return texts.at(a).compare(texts.at(b)) < 0;
    });
    result.rows.reserve(walk.size());
    result.texts.reserve(walk.size());
    for (const qsizetype i : order) {
        result.rows.append(walk.at(i));
        result.texts.append(texts.at(i));
    }
    return result;
}
