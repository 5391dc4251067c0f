#pragma once
#include "winglue/Port.h"

// What an error of the medium's file system means for a copy: the one table from errno to
// an outcome, by the step that failed.
enum class MediumStep {
    Write,  // data written, a temporary closed, or linked into the work folder
    Make,   // a file or a folder made in a folder
    LookUp, // a name looked at in a folder, or a folder on the way opened
    Name,   // a temporary given its own name
};

// Whether Error says that the medium has no room left.
[[nodiscard]] bool IsFull(int error);

// What errno Error of Step means. Folder: the folder open where it failed; a medium that
// answers EPERM for every refused name and for a full folder alike (fusefat) is asked there
// once more with a plain name.
[[nodiscard]] CopyOutcome OutcomeOfError(MediumStep step, int error, int folder = -1);
