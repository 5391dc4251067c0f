#pragma once
#include "winglue/Port.h"

#include <optional>

// What a failed copy of a file onto a medium means for the run.
enum class FailureMeaning {
    NextMedium, // the medium is used up (or write-protected, absent, holds the name): ask for the next
    Skip,       // no medium of this kind takes the file: skip it and name it in the report
};

// A failure whose cause the medium did not tell (fusefat answers EPERM for a full medium and
// for a refused name alike).
struct FailedCopy {
    CopyOutcome outcome = CopyOutcome::WriteFailed; // CreateFailed or WriteFailed
    quint64 size = 0;               // the file's bytes
    std::optional<qint64> free;     // bytes free on the medium after the failure
    std::optional<qint64> capacity; // the whole medium
    bool fresh = false; // the medium held nothing when it was put in, and nothing was written since
};

// Why a file is skipped (TooLarge or NameRefused), or Copied when the medium is full and the
// next one is wanted.
CopyOutcome SkipCause(const FailedCopy& failure);

// Whether an outcome of a copy attempt asks for the next medium, skips the file, or neither
// (Copied).
FailureMeaning MeaningOf(CopyOutcome outcome);
