#pragma once
#include "winglue/Port.h"

#include <optional>

// What a failed copy of a file onto a medium means for the run.

// A failure whose cause the medium did not tell (fusefat answers EPERM for a full medium and
// for a refused name alike).
struct FailedCopy {
    CopyOutcome outcome = CopyOutcome::WriteFailed; // CreateFailed or WriteFailed
    quint64 size = 0;               // the file's bytes
    std::optional<qint64> free;     // bytes free on the medium after the failure
    std::optional<qint64> capacity; // the whole medium
    bool fresh = false; // the medium held nothing when it was put in, and nothing was written since
};

// Why the file is skipped (TooLarge or NameRefused); none when the medium is full and the
// next one is wanted.
std::optional<CopyOutcome> SkipCause(const FailedCopy& failure);

// Outcomes after which the copier asks for the next medium and tries the file again.
bool AsksForNextMedium(CopyOutcome outcome);
// Outcomes after which the file is skipped and named in the report.
bool IsSkipCause(CopyOutcome outcome);
