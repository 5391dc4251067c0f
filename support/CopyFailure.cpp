#include "support/CopyFailure.h"

#include <limits>

namespace {
// Whether Room bytes hold Size bytes, for any size a file system may claim.
bool holds(qint64 room, quint64 size)
{
    return room >= 0 && quint64(room) >= size;
}
}

std::optional<CopyOutcome> SkipCause(const FailedCopy& failure)
{
    const quint64 size = failure.size;
    if (failure.fresh) {
        // An empty medium that cannot take the file: asking for another would never end.
        if (failure.capacity && !holds(*failure.capacity, size))
            return CopyOutcome::TooLarge;
        if (!failure.capacity && failure.outcome == CopyOutcome::WriteFailed)
            return CopyOutcome::TooLarge;
        return CopyOutcome::NameRefused;
    }
    // Room enough left, with slack for clusters and the file system's own blocks: the medium
    // refuses this file for another reason than its size. (No sum overflows: a size beyond
    // 2^63 fits nowhere.)
    if (failure.free && size <= quint64(std::numeric_limits<qint64>::max())
        && holds(*failure.free, size + size / 32 + (64 << 10)))
        return CopyOutcome::NameRefused;
    return std::nullopt;
}

bool AsksForNextMedium(CopyOutcome outcome)
{
    return outcome == CopyOutcome::Exists || outcome == CopyOutcome::ReadOnly
        || outcome == CopyOutcome::NoMedium || outcome == CopyOutcome::CreateFailed
        || outcome == CopyOutcome::WriteFailed;
}

bool IsSkipCause(CopyOutcome outcome)
{
    return outcome == CopyOutcome::SourceUnreadable || outcome == CopyOutcome::SourceFolderUnreadable
        || outcome == CopyOutcome::SourceChanged
        || outcome == CopyOutcome::NameRefused || outcome == CopyOutcome::TooLarge;
}
