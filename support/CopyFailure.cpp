#include "support/CopyFailure.h"

std::optional<CopyOutcome> SkipCause(const FailedCopy& failure)
{
    const auto size = static_cast<qint64>(failure.size);
    if (failure.fresh) {
        // An empty medium that cannot take the file: asking for another would never end.
        if (failure.capacity && *failure.capacity < size)
            return CopyOutcome::TooLarge;
        if (!failure.capacity && failure.outcome == CopyOutcome::WriteFailed)
            return CopyOutcome::TooLarge;
        return CopyOutcome::NameRefused;
    }
    // Room enough left, with slack for clusters and the file system's own blocks: the medium
    // refuses this file for another reason than its size.
    if (failure.free && *failure.free >= size + size / 32 + (64 << 10))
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
    return outcome == CopyOutcome::SourceUnreadable || outcome == CopyOutcome::SourceChanged
        || outcome == CopyOutcome::NameRefused || outcome == CopyOutcome::TooLarge;
}
