// Copies a file onto a medium with a copy session of the port and kills itself with SIGKILL once
// the first chunk is written, as a crash or a power cut in the middle of a file would.
// Usage: helper_killcopy SOURCE MEDIUM-ROOT RELATIVE-DESTINATION
#include "winglue/LinuxCopySession.h"

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: helper_killcopy SOURCE ROOT RELATIVE\n");
        return 2;
    }
    struct stat root;
    if (stat(argv[2], &root) != 0)
        return 2;
    RemovableDrive medium;
    medium.mountPoint = argv[2];
    medium.fsDevice = root.st_dev;
    LinuxCopySession session(medium);
    CopyRequest request;
    request.progress = [](qint64, qint64) { raise(SIGKILL); };
    (void)session.CopyFile(argv[1], MediumPath{argv[2], argv[3], root.st_dev}, request); // killed first
    return 3; // not killed: the file was not copied in chunks
}
