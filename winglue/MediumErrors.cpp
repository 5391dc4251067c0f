#include "winglue/MediumErrors.h"
#include "winglue/Logging.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {
using enum CopyOutcome;

// Probe (none, in Make and Name): NameRefused when a plain name can be made in the folder,
// else CreateFailed.
constexpr std::nullopt_t Probe = std::nullopt;

struct Meaning {
    int error;
    CopyOutcome write;
    std::optional<CopyOutcome> make;
    CopyOutcome lookUp;
    std::optional<CopyOutcome> name;
};

constexpr Meaning kOtherwise{0, WriteFailed, CreateFailed, CreateFailed, WriteFailed};

constexpr Meaning kMeanings[] = {
    //  errno         write         make          look up       name
    {EFBIG,        TooLarge,     CreateFailed, CreateFailed, WriteFailed},
    {EROFS,        ReadOnly,     ReadOnly,     CreateFailed, ReadOnly},
    {EIO,          MediumFailed, MediumFailed, CreateFailed, MediumFailed},
    // Its file system's tables are damaged (ext4's EFSCORRUPTED): a stick that lost them.
    {EUCLEAN,      MediumFailed, MediumFailed, MediumFailed, MediumFailed},
    {ENOSPC,       MediumFull,   MediumFull,   CreateFailed, MediumFull},
    {EDQUOT,       MediumFull,   MediumFull,   CreateFailed, MediumFull},
    {EINVAL,       WriteFailed,  NameRefused,  NameRefused,  NameRefused},
    {ENAMETOOLONG, WriteFailed,  NameRefused,  NameRefused,  NameRefused},
    {EILSEQ,       WriteFailed,  NameRefused,  NameRefused,  NameRefused},
    // A link where a folder belongs (MediumFolders tells it from a file): it leads off the
    // medium; a file there is a name the medium cannot take.
    {ELOOP,        WriteFailed,  CreateFailed, FolderOffMedium, WriteFailed},
    {ENOTDIR,      WriteFailed,  CreateFailed, NameRefused,  WriteFailed},
    {EEXIST,       WriteFailed,  CreateFailed, CreateFailed, Exists},
    {ENOTEMPTY,    WriteFailed,  CreateFailed, CreateFailed, Exists},
    {EISDIR,       WriteFailed,  CreateFailed, CreateFailed, Exists},
    // A refused name, or a full folder (fusefat).
    {EPERM,        WriteFailed,  Probe,        CreateFailed, Probe},
    {EACCES,       WriteFailed,  Probe,        CreateFailed, Probe},
    // Another file system mounted on a folder on the way.
    {EXDEV,        WriteFailed,  CreateFailed, FolderOffMedium, WriteFailed},
};

const Meaning& meaningOf(int error)
{
    for (const Meaning& meaning : kMeanings)
        if (meaning.error == error)
            return meaning;
    return kOtherwise;
}

CopyOutcome probe(int folder)
{
    // A probe of the temporaries' form: no user's file is ever taken for it.
    const char* const name = "~PROBE00.TMP";
    const int fd = folder < 0 ? -1 : openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return CreateFailed;
    ::close(fd);
    if (unlinkat(folder, name, 0) != 0)
        qCWarning(lcBrindlemar).noquote() << "the temporary" << name << "could not be removed:" << qt_error_string(errno);
    return NameRefused;
}
}

bool IsFull(int error)
{
    return meaningOf(error).write == MediumFull;
}

CopyOutcome OutcomeOfError(MediumStep step, int error, int folder)
{
    const Meaning& meaning = meaningOf(error);
    switch (step) {
    case MediumStep::Write:
        return meaning.write;
    case MediumStep::Make:
        return meaning.make ? *meaning.make : probe(folder);
    case MediumStep::LookUp:
        return meaning.lookUp;
    case MediumStep::Name:
        return meaning.name ? *meaning.name : probe(folder);
    }
    return meaning.write;
}
