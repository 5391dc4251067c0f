// Another instance writing a medium: copies a file onto it with a copy session of the port,
// says "copying" once the copy waits in its temporary, and holds the medium until it is killed
// (or its parent ends).
// Usage: helper_holdmedium SOURCE MEDIUM-ROOT RELATIVE-DESTINATION
#include "winglue/LinuxCopySession.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: helper_holdmedium SOURCE ROOT RELATIVE\n");
        return 2;
    }
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct stat root;
    if (stat(argv[2], &root) != 0)
        return 2;
    RemovableDrive medium;
    medium.mountPoint = argv[2];
    medium.fsDevice = root.st_dev;
    LinuxCopySession session(medium);
    const CopyResult copied = session.CopyFile(argv[1], MediumPath{argv[2], argv[3], root.st_dev}, {});
    if (copied.outcome != CopyOutcome::Copied)
        return 3;
    std::printf("copying\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
